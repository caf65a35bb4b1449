// SegmentWordStreamReader: the terms of one segment's dictionary (".id1") or
// of its index (".id2") in file order, with each term's document frequency
// and postings offsets.
//
// Entries are decoded by TermEntryDecoder (the layout is described in
// TermDictionaryWriter.h). The enumerator keeps each term in its byte form
// and decodes it to units only when GetWord asks, so a dictionary scan that
// compares byte forms (TermDictionaryReader) decodes nothing it passes over.
// After the terminator `end` is set and the word is empty.
//
// The enumerator owns its input and holds a counted reference to its owner
// (the dictionary that made it, or null), which therefore lives as long as
// the enumerator. Used by one thread. A file cut short raises 15 from the
// input and a damaged entry raises 15 (CorruptFile.h); the enumerator is
// then unusable.
#pragma once

#include <cstdint>
#include <string>

#include "index/PostingsStreams.h"
#include "index/format/TermEntryDecoder.h"
#include "index/format/TermInfo.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentWordStreamReader final : public WordStreamReader {
 public:
  // Over `input` standing on an entry (right after a file's leading count,
  // or anywhere entries start afresh); reads that first entry.
  // `withId1Offset`: the entries are those of an index file (".id2").
  SegmentWordStreamReader(Ref<InputStream> input, bool withId1Offset, Ref<Referable<AtomicCounter>> owner);
  // Over `input` standing right after the dictionary entry `termBytes` with
  // `info`, which becomes the current term (nothing is read).
  SegmentWordStreamReader(Ref<InputStream> input, const std::string& termBytes, const TermInfo& info,
                          Ref<Referable<AtomicCounter>> owner);

  const WString& GetWord() override;
  int GetDocFreq() override { return decoder_.Info().docFreq; }
  void Next() override;

  // The current term's byte form (TermText.h) and postings location.
  const std::string& WordBytes() const { return decoder_.TermBytes(); }
  const TermInfo& Info() const { return decoder_.Info(); }
  // Index entries: the ".id1" offset of the dictionary entry after the
  // current one.
  uint64_t Id1Offset() const { return decoder_.Id1Offset(); }
  // Whether `owner` made this enumerator.
  bool IsOwnedBy(const Referable<AtomicCounter>& owner) const { return owner_.get() == &owner; }
  // Moves on (at least zero steps) to the first term whose byte form is not
  // below `termBytes`, or to the end.
  void SkipBelow(const std::string& termBytes);

 private:
  TermEntryDecoder decoder_;
  WString word_;
  bool wordDecoded_ = false;
  Ref<Referable<AtomicCounter>> owner_;
};

}  // namespace Toveld
