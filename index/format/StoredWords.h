// StoredWords: a document's stored words by sentence, its record in the
// segment's ".drs" file (summaries, related words, clustering).
//
// Record of a document with B sentences (title = sentence 1), at the
// document's drsOffset:
//   B + 1 Ints: Int k (k < B) is the offset from the record start at which
//               the entries of sentence k + 1 begin (a sentence without
//               entries has the offset of the next one); Int B is the
//               record's total size.
//   the word entries of sentences 1 to B, in text order.
// Word entry:
//   byte F. Bit 0 clear: a one-byte conjunction marker, 0x00/0x04 "and",
//   0x08/0x0C "of". Bit 0 set: a word, with bit 1 = single form, bits 3-7 =
//   L, the byte length (1-31) of the key form. Bit 2, in both, marks an
//   entry that continues the run of the previous stored word (clear after a
//   break: a sentence start or a skipped token).
//   L bytes: the UTF-8 of the key form (the indexed form of the word).
//   Only without bit 1: byte P, byte S, S bytes. The written form is the
//   first P >> 1 bytes of the key form, its first byte upper-cased
//   ('a'-'z' only) when P & 1, followed by the S bytes.
// Both forms take at most 31 bytes of UTF-8. Example: Berlin with the key
// form berlin after a break is 31 62 65 72 6C 69 6E 0D 00.
//
// Version-0 segments (read, never written) have the same record header, but
// each entry is a word as VInt byte count + UTF-8, serving as both forms;
// they have no markers and no run marks (every word reads as starting a
// run).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/format/ScratchBytes.h"
#include "index/format/SegmentFormat.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr size_t kMaxStoredFormBytes = 31;

struct StoredWordEntry {
  // False: a conjunction marker.
  bool isWord = false;
  // Markers: "of" rather than "and".
  bool isOf = false;
  bool continuesRun = false;
  // Words: the written form is the key form.
  bool singleForm = false;
  // Words: the UTF-8 of the key form and of the written form.
  std::string key;
  std::string written;

  friend bool operator==(const StoredWordEntry&, const StoredWordEntry&) = default;
};

// Appends a word's entry; single form when `written` equals `key`. False,
// with nothing appended, when a form is empty or longer than 31 bytes.
bool AppendStoredWord(ScratchBytes& out, std::string_view key, std::string_view written, bool continuesRun);
void AppendConjunctionMarker(ScratchBytes& out, bool isOf, bool continuesRun);
// Decodes the entry at `p` (REQUIRES p < end) and moves `p` past it. Raises
// 15 with `fileName` when the entry runs past `end`, a word's L is 0 or its
// shared prefix is longer than its key form.
void DecodeStoredWordEntry(const uint8_t*& p, const uint8_t* end, StoredWordEntry& entry, const WString& fileName);
// The same for a version-0 entry (a single-form word). Raises 15 when its
// count runs past `end`.
void DecodeOldestStoredWordEntry(const uint8_t*& p, const uint8_t* end, StoredWordEntry& entry,
                                 const WString& fileName);

// Builds one document's record: sentences are started in increasing order
// and receive the entries added after them.
class StoredWordsRecordWriter {
 public:
  // B, the document's sentence count (negative counts as 0).
  explicit StoredWordsRecordWriter(int32_t sentenceCount);

  // REQUIRES: 1 <= sentence <= B, not below the last sentence started.
  void StartSentence(int32_t sentence);
  // As AppendStoredWord / AppendConjunctionMarker, into the current sentence.
  bool AddWord(std::string_view key, std::string_view written, bool continuesRun) {
    return AppendStoredWord(entries_, key, written, continuesRun);
  }
  void AddConjunction(bool isOf, bool continuesRun) { AppendConjunctionMarker(entries_, isOf, continuesRun); }

  // The size the record will take.
  uint64_t Size() const { return HeaderSize() + entries_.Size(); }
  // Writes the B + 1 Ints and the entries.
  void WriteTo(OutputStream& out) const;

 private:
  uint64_t HeaderSize() const { return 4 * (sentenceStarts_.size() + 1); }

  // The entry bytes before each started sentence.
  std::vector<uint32_t> sentenceStarts_;
  size_t started_ = 0;
  ScratchBytes entries_;
};

// Reads one document's record and hands out its entries by sentence.
class StoredWordsRecord {
 public:
  // Reads the record of a document of B sentences at `offset`, of a segment
  // of format `version` (0: the version-0 entries). Raises 15 when its Ints
  // do not fit the file, decrease, start inside the header or point past the
  // record's size; stream errors pass through.
  void Read(InputStream& in, uint64_t offset, int32_t sentenceCount, int32_t version = kSegmentFormatVersion);

  int32_t SentenceCount() const { return static_cast<int32_t>(offsets_.size()) - 1; }
  // The entry bytes of sentence 1..B.
  std::span<const uint8_t> SentenceBytes(int32_t sentence) const;
  // Appends the decoded entries of sentence 1..B.
  void GetEntries(int32_t sentence, std::vector<StoredWordEntry>& out) const;
  // Writes the record in the current form (its offsets are relative to its
  // start, so it can go anywhere in another ".drs"): as read, or, for
  // version-0 entries, re-encoded as single-form words that each start a
  // run; a version-0 word the current form cannot hold (empty, or longer
  // than 31 bytes) is left out, as the writers leave such words out. Raises
  // 15 when a version-0 entry is damaged.
  void WriteTo(OutputStream& out) const;

 private:
  WString fileName_;
  bool oldestEntries_ = false;
  // Ints 0..B, relative to the record start.
  std::vector<uint32_t> offsets_;
  // The record's bytes after the header.
  std::vector<uint8_t> entries_;
};

}  // namespace Toveld
