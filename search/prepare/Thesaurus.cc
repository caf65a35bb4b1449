/*
 * Reads synonym groups from a text file and answers which words belong to a given head word. Load
 * opens the file and lets a GroupReader pull single bytes from a ByteReader, one byte of lookahead
 * at a time; each finished group goes to AddGroup, which enters its heads in the map that Find
 * searches. Entries are shared immutable lists, so the heads of one group can point to the same
 * list.
 */
#include "search/prepare/Thesaurus.h"

#include <optional>
#include <utility>

#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

constexpr int32_t kReadBufferSize = 1024;
constexpr int kEndOfFile = -1;

bool IsWhiteSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool EndsWord(int c) { return c == kEndOfFile || c == '\n' || c == '\r' || c == ',' || c == ':'; }

// The file's bytes one at a time, kEndOfFile after the last.
class ByteReader {
 public:
  explicit ByteReader(InputStream& input) : input_(input) {}
  // Testing Remaining first makes the end an ordinary value, and asking again after the end gives
  // kEndOfFile again; ReadAll relies on this when a group ended at the end of the file.
  int Next() { return input_.Remaining() == 0 ? kEndOfFile : input_.ReadByte(); }

 private:
  InputStream& input_;
};

// Reads the groups of the file, handing each finished one to `addGroup`
// (its words and its heads count), and reports the first over-long word.
class GroupReader {
 public:
  GroupReader(ByteReader& bytes, LogSink& log) : bytes_(bytes), log_(log) {}

  template <typename AddGroup>
  void ReadAll(AddGroup&& addGroup) {
    for (int c = bytes_.Next(); c != kEndOfFile; c = bytes_.Next()) {
      // Only a '#' between groups is seen here; inside a group ReadGroup keeps it as part of a
      // word.
      if (c == '#') {
        while (c != '\n' && c != kEndOfFile) c = bytes_.Next();
      } else if (!IsWhiteSpace(c)) {
        std::vector<WString> words;
        // Since C++17 ReadGroup runs before the argument words.size() is evaluated, so without a
        // ':' the fallback is the full number of words read.
        const size_t heads = ReadGroup(c, words).value_or(words.size());
        addGroup(std::move(words), heads);
      }
    }
  }

 private:
  // Reads one group whose first byte is `c` into `words`; the number of
  // heads when it had a ':'.
  std::optional<size_t> ReadGroup(int c, std::vector<WString>& words) {
    std::optional<size_t> heads;
    for (;;) {
      while (IsWhiteSpace(c)) c = bytes_.Next();
      WString word;
      bool continued = false;
      // The first byte belongs to the word whatever it is.
      bool first = true;
      // EndsWord is not asked about the first byte, so the end of the file needs its own test
      // inside the loop.
      while (first || !EndsWord(c)) {
        if (c == kEndOfFile) break;
        first = false;
        if (c == '\\') {
          // A backslash right before a line feed leaves the mark set, so the group goes on with
          // the next line; a blank between the two clears it and the group ends.
          continued = true;
        } else {
          word.push_back(static_cast<WChar>(c));
          continued = false;
        }
        c = bytes_.Next();
      }
      Keep(std::move(word), words);
      switch (c) {
        case ':':
          // Counts the words kept so far: "car, auto: van" gives 2 heads and three words.
          heads = words.size();
          break;
        case ',':
          break;
        case '\n':
        // With CR LF line ends the carriage return ends the group, and the line feed is skipped as
        // white space by whoever reads on.
        case '\r':
          if (!continued) return heads;
          break;
        // Only the end of the file gets here, as the word loop stops at no other byte.
        default:
          return heads;
      }
      c = bytes_.Next();
    }
  }

  void Keep(WString word, std::vector<WString>& words) {
    while (!word.empty() && IsWhiteSpace(word.back())) word.pop_back();
    if (word.empty()) return;
    if (word.size() > Thesaurus::kMaxWordLength) {
      if (!reportedLongWord_) {
        const int limit = static_cast<int>(Thesaurus::kMaxWordLength);
        log_.Log(2, "Thesaurus word longer than %d characters cut to its first %d: %ls", limit, limit,
                 WStringView(word).substr(0, 40));
        reportedLongWord_ = true;
      }
      word.resize(Thesaurus::kMaxWordLength);
    }
    // Find compares exactly, so its callers must pass lower-cased words.
    ToLowerInPlace(word);
    words.push_back(std::move(word));
  }

  ByteReader& bytes_;
  LogSink& log_;
  bool reportedLongWord_ = false;
};

}  // namespace

void Thesaurus::Load(Directory& folder, LogSink& log) {
  Ref<InputStream> input;
  try {
    input = folder.OpenInput(WString(kFileName), kReadBufferSize);
  } catch (const ServerRuntimeError&) {
    return;
  }
  ByteReader bytes(*input);
  GroupReader(bytes, log).ReadAll(
      [this](std::vector<WString> words, size_t heads) { AddGroup(std::move(words), heads); });
}

const std::vector<WString>* Thesaurus::Find(const WString& word) const {
  const auto entry = entries_.find(word);
  return entry == entries_.end() ? nullptr : entry->second.get();
}

void Thesaurus::AddGroup(std::vector<WString> words, size_t heads) {
  if (words.empty()) return;
  const Group group = std::make_shared<const std::vector<WString>>(std::move(words));
  for (size_t i = 0; i < heads && i < group->size(); ++i) {
    const WString& head = (*group)[i];
    auto [entry, added] = entries_.try_emplace(head, group);
    if (added) continue;
    // Other heads may still share the old list, so a new one is built for this head alone. After
    // the groups "a,b" and "a,c", a has a,c,a,b while b keeps a,b and c has a,c.
    std::vector<WString> merged = *group;
    merged.insert(merged.end(), entry->second->begin(), entry->second->end());
    entry->second = std::make_shared<const std::vector<WString>>(std::move(merged));
  }
}

}  // namespace Toveld
