/*
 * Answers term lookups and opens enumerators over a segment's sorted term files. The constructor
 * loads the sparse index; a key is then encoded to bytes, a binary search names the interval that
 * could hold it, and a decoder scans on from a known entry. Single and batch lookups start from
 * marks through `LookupStart` and borrow inputs from a shared list, while enumerators start from
 * index entries on clones of their own. The edit-distance, wildcard and split-word requests go
 * through `GetAutomaton`.
 */
#include "index/segment/TermDictionaryReader.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "index/format/CorruptFile.h"
#include "index/ReservedTerms.h"
#include "index/terms/SegmentEDWordStreamReader.h"
#include "index/format/SegmentFileNames.h"
#include "index/terms/SegmentSpellingSplitWordStreamReader.h"
#include "index/terms/SegmentWildCardWordStreamReader.h"
#include "index/format/TermEntryDecoder.h"
#include "index/format/TermText.h"

namespace Toveld {

namespace {

// The entries of ".id1" start after its leading Int count.
constexpr uint64_t kFirstEntryOffset = 4;
// The fewest bytes an index entry takes (six 1-byte numbers).
constexpr uint64_t kMinimumIndexEntryBytes = 6;

}  // namespace

TermDictionaryReader::TermDictionaryReader(Ref<Directory> directory, WString name)
    : directory_(std::move(directory)), name_(std::move(name)) {
  {
    Ref<InputStream> input = directory_->OpenInput(SegmentFileName(name_, kTermIndexExtension));
    const int32_t count = ReadTermCount(*input);
    // Has to come before `reserve`, which sizes memory by a count read from the file.
    input->CheckCount(static_cast<uint64_t>(count), kMinimumIndexEntryBytes);
    index_.reserve(static_cast<size_t>(count));
    TermEntryDecoder decoder(input, true);
    for (int32_t i = 0; i < count; ++i) {
      if (!decoder.Next()) ThrowCorruptFile(*input);
      index_.push_back({decoder.TermBytes(), decoder.Info(), decoder.Id1Offset()});
    }
  }
  id1_ = directory_->OpenCachedFile(SegmentFileName(name_, kTermDictionaryExtension));
  // From here on a failure must hand the cached file back explicitly, because the destructor does
  // not run for an object whose constructor throws.
  try {
    id1Input_ = InputStream::OpenMapped(id1_);
    termCount_ = ReadTermCount(*id1Input_->Clone());
    // One interval more than index entries: with 3 entries, intervals 0 to 2 each end with the
    // term of the entry of that number, and interval 3 is the tail after the last.
    marks_ = std::make_unique<TermIntervalMarks>(index_.size() + 1);
  } catch (...) {
    id1Input_ = nullptr;
    directory_->ReleaseCachedFile(std::move(id1_));
    throw;
  }
}

TermDictionaryReader::~TermDictionaryReader() { directory_->ReleaseCachedFile(std::move(id1_)); }

Ref<InputStream> TermDictionaryReader::OpenId1(uint64_t offset) {
  Ref<InputStream> input = id1Input_->Clone();
  input->Seek(offset);
  return input;
}

Ref<InputStream> TermDictionaryReader::TakeLookupInput(uint64_t offset) {
  Ref<InputStream> input;
  {
    // The lock covers only the list; cloning and seeking happen outside it.
    std::lock_guard lock(lookupInputsLock_);
    if (!lookupInputs_.empty()) {
      input = std::move(lookupInputs_.back());
      lookupInputs_.pop_back();
    }
  }
  if (!input) return OpenId1(offset);
  input->Seek(offset);
  return input;
}

// The input keeps the position its lookup left it at, since `TakeLookupInput` seeks before any
// reuse.
void TermDictionaryReader::ReturnLookupInput(Ref<InputStream> input) {
  std::lock_guard lock(lookupInputsLock_);
  lookupInputs_.push_back(std::move(input));
}

size_t TermDictionaryReader::FirstEntryNotBelow(const std::string& key, size_t from) const {
  const auto below = [](const TermIndexEntry& entry, const std::string& k) { return entry.wordBytes < k; };
  const auto it = std::lower_bound(index_.begin() + static_cast<std::ptrdiff_t>(from), index_.end(), key, below);
  return static_cast<size_t>(it - index_.begin());
}

const TermDictionaryReader::TermIndexEntry* TermDictionaryReader::StartFor(const std::string& key) const {
  // An entry equal to the key cannot be the start, because its offset lies past its own dictionary
  // entry and the scan would miss the term. With index terms d, h, m and key h, the result is 1,
  // so the scan starts after d and meets h on the way.
  const size_t above = FirstEntryNotBelow(key, 0);
  return above > 0 ? &index_[above - 1] : nullptr;
}

Ref<WordStreamReader> TermDictionaryReader::GetAllWords() {
  return MakeRef<SegmentWordStreamReader>(OpenId1(kFirstEntryOffset), false, Ref<Referable<AtomicCounter>>(this));
}

Ref<SegmentWordStreamReader> TermDictionaryReader::SeekBytes(const std::string& key) {
  const TermIndexEntry* start = StartFor(key);
  if (start == nullptr)
    return MakeRef<SegmentWordStreamReader>(OpenId1(kFirstEntryOffset), false, Ref<Referable<AtomicCounter>>(this));
  return MakeRef<SegmentWordStreamReader>(OpenId1(start->id1Offset), start->wordBytes, start->info,
                                          Ref<Referable<AtomicCounter>>(this));
}

Ref<SegmentWordStreamReader> TermDictionaryReader::SeekWords(WStringView term) {
  std::string key;
  EncodeTermBytes(term, key);
  return SeekBytes(key);
}

Ref<SegmentWordStreamReader> TermDictionaryReader::GetWordStream(WStringView term) {
  std::string key;
  EncodeTermBytes(term, key);
  Ref<SegmentWordStreamReader> words = SeekBytes(key);
  // `SeekBytes` stands either below the key or on the very first term, so moving forward is enough
  // to reach the first term not below it.
  words->SkipBelow(key);
  return words;
}

TermDictionaryReader::ScanStart TermDictionaryReader::IntervalStart(size_t interval) const {
  if (interval == 0) return {nullptr, nullptr, kFirstEntryOffset};
  const TermIndexEntry& entry = index_[interval - 1];
  return {&entry.wordBytes, &entry.info, entry.id1Offset};
}

const std::vector<TermMark>& TermDictionaryReader::MarksOf(size_t interval) {
  return marks_->Get(interval, [this, interval] { return ReadMarks(interval); });
}

std::vector<TermMark> TermDictionaryReader::ReadMarks(size_t interval) {
  const ScanStart start = IntervalStart(interval);
  // The interval ends with the entry of the next index entry's term, or at
  // the terminator.
  const uint64_t end = interval < index_.size() ? index_[interval].id1Offset : UINT64_MAX;
  std::vector<TermMark> marks;
  Ref<InputStream> input = TakeLookupInput(start.offset);
  {
    TermEntryDecoder decoder(input, false);
    if (start.termBytes != nullptr) decoder.SetBase(*start.termBytes, *start.info, 0);
    // Counting from 1 puts marks on the 16th, 32nd and later entries: an interval of 128 entries
    // yields 8, the last on its closing entry, and one shorter than 16 yields none. The position
    // is tested first so that no entry of the next interval is read.
    for (int32_t read = 1; input->Position() < end && decoder.Next(); ++read) {
      if (read % TermIntervalMarks::kMarkEvery == 0)
        marks.push_back({decoder.TermBytes(), decoder.Info(), input->Position()});
    }
  }
  ReturnLookupInput(std::move(input));
  return marks;
}

TermDictionaryReader::ScanStart TermDictionaryReader::LookupStart(size_t interval, const std::string& key) {
  const std::vector<TermMark>& marks = MarksOf(interval);
  const auto above = std::lower_bound(marks.begin(), marks.end(), key,
                                      [](const TermMark& mark, const std::string& k) { return mark.termBytes < k; });
  // Also the case when the interval has no marks. A mark equal to the key does not serve either,
  // as its offset lies past the term.
  if (above == marks.begin()) return IntervalStart(interval);
  const TermMark& mark = *(above - 1);
  // These pointers reach into marks that stay in place as long as the dictionary, so the caller
  // may use them after this returns.
  return {&mark.termBytes, &mark.info, mark.id1Offset};
}

bool TermDictionaryReader::FindTerm(WStringView term, TermInfo& info) {
  info = TermInfo{};
  std::string key;
  EncodeTermBytes(term, key);
  const ScanStart start = LookupStart(FirstEntryNotBelow(key, 0), key);
  Ref<InputStream> input = TakeLookupInput(start.offset);
  bool found = false;
  {
    // The inner scope ends the decoder before its input goes back on the list, where another
    // thread may take it.
    TermEntryDecoder decoder(input, false);
    if (start.termBytes != nullptr) decoder.SetBase(*start.termBytes, *start.info, 0);
    found = decoder.FindExact(key);
    if (found) info = decoder.Info();
  }
  ReturnLookupInput(std::move(input));
  return found;
}

void TermDictionaryReader::FindDocFreqs(std::span<const WString* const> terms, std::span<int32_t> docFreqs) {
  std::vector<std::string> keys(terms.size());
  for (size_t i = 0; i < terms.size(); ++i) EncodeTermBytes(*terms[i], keys[i]);
  // Positions are sorted instead of the keys, so each result can go straight to its caller's place
  // in `docFreqs`.
  std::vector<uint32_t> order(terms.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });

  Ref<InputStream> input;
  std::optional<TermEntryDecoder> decoder;
  // The index entries from `next` on lie above the current interval, which
  // is not entered yet while `decoder` is empty. `standing`: the decoder
  // stands on a term it read (not on the start it was set to); `ended`: it
  // reached the terminator.
  size_t next = 0;
  bool standing = false;
  bool ended = false;
  const std::string* previous = nullptr;
  int32_t previousFreq = 0;
  for (const uint32_t i : order) {
    const std::string& key = keys[i];
    // Sorting has put equal keys side by side, so a repeat takes the answer just found.
    if (previous != nullptr && *previous == key) {
      docFreqs[i] = previousFreq;
      continue;
    }
    // The current interval runs up to and including the term of `index_[next]`, so only a key
    // above that term leaves it. With index terms d, h, m and `next` 1, keys f and h stay, while k
    // enters anew and moves `next` to 2. In the last interval `next` equals the index size and
    // there is nothing further to enter.
    const bool enter = !decoder || (next < index_.size() && index_[next].wordBytes < key);
    if (enter) next = FirstEntryNotBelow(key, next);
    // This may have to read the interval's marks first, which goes through a separate input and
    // leaves the position of `input` alone.
    const ScanStart start = LookupStart(next, key);
    // A new interval is entered at its start or a mark; within the current
    // one the walk jumps ahead to a mark past where it stands.
    if (enter || start.offset > input->Position()) {
      if (!input) {
        input = TakeLookupInput(start.offset);
      } else {
        input->Seek(start.offset);
      }
      // Postings offsets are not wanted: the decoder steps over them.
      decoder.emplace(input, false, false);
      if (start.termBytes != nullptr) decoder->SetBase(*start.termBytes, *start.info, 0);
      standing = false;
      ended = false;
    }
    // A search for a missing key stops on the first term above it, which may already answer the
    // next key: after f stops on g, key g needs no reading. `standing` is false until the decoder
    // has read a term since its last start, so the base it was set to is not taken for one.
    if (!ended && (!standing || decoder->TermBytes() < key)) {
      ended = !decoder->SeekNotBelow(key);
      standing = true;
    }
    previous = &key;
    // After the terminator the remaining keys, being no smaller, are missing too and get 0.
    previousFreq = !ended && decoder->TermBytes() == key ? decoder->Info().docFreq : 0;
    docFreqs[i] = previousFreq;
  }
  decoder.reset();
  // No input was ever taken when `terms` is empty.
  if (input) ReturnLookupInput(std::move(input));
}

Ref<const TermAutomaton> TermDictionaryReader::GetAutomaton() {
  // The recorded count is signed, so a negative one is raised to 0 before the cast could turn it
  // into a huge size.
  return automaton_.Get([this] { return Ref<WordStreamReader>(GetWordStream(kWordsBoundaryTerm)); },
                        static_cast<size_t>(std::max(termCount_, 0)));
}

Ref<WordStreamReader> TermDictionaryReader::GetEDWordStream(const WString& term, int32_t maxDistance,
                                                            const EditDistanceCosts& costs) {
  return MakeRef<SegmentEDWordStreamReader>(GetAutomaton(), term, maxDistance, costs);
}

Ref<WordStreamReader> TermDictionaryReader::GetWildCardWordStream(const WString& pattern) {
  return MakeRef<SegmentWildCardWordStreamReader>(GetAutomaton(), pattern);
}

Ref<WordStreamReader> TermDictionaryReader::GetSpellingSplitWordStream(const WString& word) {
  return MakeRef<SegmentSpellingSplitWordStreamReader>(GetAutomaton(), word);
}

}  // namespace Toveld
