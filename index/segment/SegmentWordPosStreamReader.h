// SegmentWordPosStreamReader: the documents of one term in one segment with
// the word position, sentence number and payload of every occurrence, read
// from ".frq" and ".prx" through a document filter.
//
// ".prx" holds, per posting, freq occurrences {VInt position delta, VInt
// sentence delta, payloadSize bytes}, deltas against the previous occurrence
// of the same document. A list with skip data starts each block with VInt
// byte length (from after that word to the next block's length word). The
// reader reads past the occurrences of rejected documents and of the
// occurrences a caller leaves unread, so both files stay aligned; a SkipTo
// jump seeks ".prx" to the block reached.
//
// Made standing on the first occurrence of its first accepted document (or
// ended). The current payload is copied into an inline buffer of
// kMaxPayloadSize bytes. The stream owns its inputs and holds a counted
// reference to the reader that made it. Used by one thread. Reading errors
// raise 15 from the inputs, as does a document at or above the segment's
// document count; the stream is then unusable.
#pragma once

#include <cstdint>

#include "index/PostingsStreams.h"
#include "index/format/SegmentFormat.h"
#include "index/segment/SegmentFrqCursor.h"
#include "index/format/TermInfo.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"

namespace Toveld {

class SegmentWordPosStreamReader final : public WordPosStreamReader {
 public:
  // Positions both inputs at the term and moves to the first occurrence of
  // the first accepted document. `documentCount` is the segment's. `owner`
  // (may be null) is kept alive as long as the stream. Raises 15 (with the
  // ".prx" name) when the format's payload size is outside
  // 0..kMaxPayloadSize; nothing is read then. REQUIRES: filter not null.
  SegmentWordPosStreamReader(Ref<InputStream> prx, Ref<InputStream> frq, const TermInfo& term,
                             Ref<ISearchDocumentFilter> filter, const SegmentFormat& format, int32_t documentCount,
                             Ref<Referable<AtomicCounter>> owner);

  int Doc() override { return frq_.Doc(); }
  int Freq() override { return frq_.Freq(); }
  void Next() override;
  bool SkipTo(int target) override;
  void SkipPositions() override;

  int Position() override { return position_; }
  int Sentence() override { return sentence_; }
  bool NextPosition() override {
    if (occurrencesLeft_ > 0) {
      ReadOccurrence();
      return true;
    }
    if (blockLengthPending_) ReadBlockLength();
    return false;
  }
  const uint8_t* Payload() override { return payload_; }

  // Moves the stream to another term of the same files, through the same
  // filter: it then stands as a stream made for `term` would. A walk over
  // many terms (the merge) reuses one stream instead of making one a term.
  void Restart(const TermInfo& term);

  // Skip blocks jumped over so far.
  int32_t BlockJumps() const { return frq_.Jumps(); }

 private:
  void ReadOccurrence() {
    InputStream& in = *prx_;
    position_ = static_cast<int32_t>(static_cast<uint32_t>(position_) + in.ReadVInt());
    sentence_ = static_cast<int32_t>(static_cast<uint32_t>(sentence_) + in.ReadVInt());
    if (payloadSize_ > 0) in.ReadBytes(payload_, static_cast<size_t>(payloadSize_));
    --occurrencesLeft_;
  }
  // Reads past `count` occurrences.
  void SkipOccurrences(int32_t count);
  // Reads the length word of the next block, which stands next in ".prx".
  void ReadBlockLength() {
    const uint32_t length = prx_->ReadVInt();
    nextBlockOffset_ = prx_->Position() + length;
    blockLengthPending_ = false;
  }
  // After a jump of the ".frq" cursor: moves ".prx" to the block reached.
  void AfterJump();
  // With the ".frq" cursor started on the term: moves ".prx" to the term's
  // occurrences and the stream to its first accepted document.
  void StartTerm(const TermInfo& term);

  SegmentFrqCursor frq_;
  SegmentFormat format_;
  int32_t position_ = 0;
  int32_t sentence_ = 0;
  // Occurrences of the current document not read yet.
  int32_t occurrencesLeft_ = 0;
  int32_t payloadSize_;
  // True when the next ".prx" item after the current document's occurrences
  // is a block length word not read yet.
  bool blockLengthPending_ = false;
  // Where the length word of the block after the current one starts.
  uint64_t nextBlockOffset_ = 0;
  Ref<InputStream> prx_;
  Ref<ISearchDocumentFilter> filter_;
  Ref<Referable<AtomicCounter>> owner_;
  uint8_t payload_[kMaxPayloadSize] = {};
};

}  // namespace Toveld
