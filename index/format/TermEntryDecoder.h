// TermEntryDecoder: reads the entries of a term dictionary file (".id1") or
// of its index (".id2"), in the layout of TermDictionaryWriter.h.
//
// Each entry is decoded against the one before: the decoder keeps the
// previous term's UTF-8 bytes and the running offsets. It starts from an
// empty term and zero offsets (a stream standing right after the leading
// Int count), or from a base given with `SetBase` (a stream moved to an
// index entry's id1Offset continues from that index entry).
//
// Checks: a prefix longer than the previous term, a suffix longer than the
// rest of the file and a document frequency above the largest int32 raise
// 15 (CorruptFile.h); a file cut short raises 15 from the stream.
//
// A decoder is used by one thread; it owns its stream.
#pragma once

#include <cstdint>
#include <string>

#include "index/format/TermInfo.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"

namespace Toveld {

class TermEntryDecoder {
 public:
  // `withId1Offset`: the entries carry an ".id1" offset (".id2").
  // `withPostingsOffsets` false: the postings offsets are stepped over, not
  // summed (Info() then holds the document frequency only), for callers
  // that want frequencies alone.
  TermEntryDecoder(Ref<InputStream> input, bool withId1Offset, bool withPostingsOffsets = true);

  // Continue as if the entry {termBytes, info, id1Offset} had just been read.
  void SetBase(const std::string& termBytes, const TermInfo& info, uint64_t id1Offset);
  // Reads the next entry. False at the terminator; the term is then empty.
  bool Next();
  // Reads entries up to the first term at or above `key` and stands on it
  // (TermBytes() and Info() are its), so that reading can go on from there;
  // false when the terminator comes first (the term is then empty). Each
  // term is compared with `key` as it is read, from the bytes it does not
  // share with the term before, so only the term stopped at is assembled.
  // REQUIRES: the current term is below `key` (a decoder at the start
  // counts as below).
  bool SeekNotBelow(const std::string& key);
  // SeekNotBelow(key), telling whether the term stopped at equals `key`.
  bool FindExact(const std::string& key) { return SeekNotBelow(key) && term_ == key; }

  // The UTF-8 bytes of the current term.
  const std::string& TermBytes() const { return term_; }
  const TermInfo& Info() const { return info_; }
  // The ".id1" offset at which the entry after the current one begins (index
  // entries only).
  uint64_t Id1Offset() const { return id1Offset_; }
  InputStream& Input() { return *input_; }

 private:
  // Reads the numbers that follow an entry's term into info_ (and
  // id1Offset_).
  void ReadEntryNumbers();

  Ref<InputStream> input_;
  bool withId1Offset_;
  bool withPostingsOffsets_;
  std::string term_;
  TermInfo info_;
  uint64_t id1Offset_ = 0;
};

// Reads the leading Int count of a dictionary or index file and leaves the
// stream on the first entry. Raises 15 for a negative count.
int32_t ReadTermCount(InputStream& input);

}  // namespace Toveld
