// Thesaurus: a collection's synonym groups, read from "thesaurus_en.txt" in
// its folder. A plain-language search searches a query word that the
// thesaurus knows together with the words of its entry.
//
// The file is read byte by byte, each byte one character (no decoding).
// Between groups a '#' starts a comment up to the next line feed and white
// space (line feeds included) is skipped; any other byte starts a group.
// A group is a list of words:
//   - white space (line feeds included) before a word is skipped; the word
//     begins with the next byte whatever it is (so in "car,,auto" the
//     second word is ",auto") and runs up to the end of the file, a line
//     feed, a carriage return, ',' or ':';
//   - a backslash is not kept; it marks the word as continued, and any
//     byte kept after it clears the mark;
//   - the word is trimmed of white space at its end, dropped when empty,
//     cut to its first kMaxWordLength units, and lower-cased;
//   - after a word, ':' makes the words so far the group's heads (the last
//     ':' wins) and ',' goes on; a line end ends the group unless the word
//     was continued (a backslash just before it); so does the end of file.
// Without ':' every word of the group is a head. Each head maps to the
// group's list (all its words in order, shared by the heads that had no
// entry); a head that already has an entry maps to a new list of the
// group's words followed by its old list's words (duplicates stay).
//
// Lifetime and thread-safety: loaded once before the collection's search
// side is shared, then only read; any number of threads may Find at once.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/Log.h"
#include "runtime/Text.h"

namespace Toveld {

class Thesaurus {
 public:
  static constexpr const char16_t* kFileName = u"thesaurus_en.txt";
  // The longest word kept; longer words keep their first kMaxWordLength
  // units.
  static constexpr size_t kMaxWordLength = 1023;

  // Reads `folder`'s thesaurus file into this thesaurus. A file that cannot
  // be opened leaves it as it was, silently. The first word cut to
  // kMaxWordLength in a load is reported once at level 2 into `log`. A
  // read error after the file was opened passes to the caller, keeping
  // what was read before it.
  void Load(Directory& folder, LogSink& log);

  // The entry of `word` (compared exactly with the lower-case heads), or
  // null when it has none.
  const std::vector<WString>* Find(const WString& word) const;

  bool Empty() const { return entries_.empty(); }

 private:
  using Group = std::shared_ptr<const std::vector<WString>>;

  // Enters the heads (the first `heads` words) of a finished group.
  void AddGroup(std::vector<WString> words, size_t heads);

  std::map<WString, Group> entries_;
};

}  // namespace Toveld
