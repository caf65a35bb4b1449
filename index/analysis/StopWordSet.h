// StopWordSet: one list of stop words, as read from a stop-word file.
//
// Entries are stored exactly as read (no trimming, no case folding); the set
// remembers the length of its longest entry so that a longer probe is refused
// without a lookup. A set is filled while its processor is built and only read
// afterwards, so concurrent lookups need no lock.
//
// Stop-word file format: plain 8-bit text, each byte one 16-bit unit of the
// same value (so accented letters are Latin-1 bytes); a CR LF pair reads as
// one LF. One entry per line, read in pieces of at most 511 units (a longer
// line gives several entries). A final LF is removed from each piece; then,
// when the piece counted with its LF is longer than one unit and its
// next-to-last unit is CR, the piece is cut at that CR. A 0 byte ends the
// entry. An empty line is the empty entry; a repeated line adds nothing.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/Hash.h"
#include "runtime/Text.h"

namespace Toveld {

class StopWordSet {
 public:
  // Longest piece of a line that becomes one entry.
  static constexpr int32_t kMaxEntryLength = 511;

  // Adds a copy of `word` and raises the longest-entry length to its length.
  void Add(WStringView word);

  // Reads every entry of the file at `path` (a native path) into the set.
  // Returns false, leaving the set as it was, when the file cannot be
  // opened or read; nothing is reported.
  bool LoadFile(const std::string& path);

  // True when `word` is an entry, compared exactly.
  bool Contains(WStringView word) const {
    if (static_cast<int64_t>(word.size()) > longest_) return false;
    return words_.Find(word) != nullptr;
  }

  int32_t LongestLength() const { return longest_; }
  size_t size() const { return words_.size(); }

 private:
  WideStringSet words_;
  int32_t longest_ = 0;
};

}  // namespace Toveld
