/*
 * Keeps ".prx" in step with the ".frq" cursor: the occurrences of each posting read are either
 * consumed or stepped over, and blockLengthPending_ remembers a block boundary until ".prx"
 * reaches it.
 */
#include "index/segment/SegmentWordPosStreamReader.h"

#include "index/format/CorruptFile.h"

namespace Toveld {

SegmentWordPosStreamReader::SegmentWordPosStreamReader(Ref<InputStream> prx, Ref<InputStream> frq,
                                                       const TermInfo& term, Ref<ISearchDocumentFilter> filter,
                                                       const SegmentFormat& format, int32_t documentCount,
                                                       Ref<Referable<AtomicCounter>> owner)
    : format_(format),
      payloadSize_(format.payloadSize),
      prx_(std::move(prx)),
      filter_(std::move(filter)),
      owner_(std::move(owner)) {
  // ReadOccurrence copies this many bytes into the fixed payload_ buffer, so the size must be
  // checked before the first read.
  CheckPayloadSize(prx_->FileName(), payloadSize_);
  frq_.Start(std::move(frq), term, format, documentCount);
  StartTerm(term);
}

void SegmentWordPosStreamReader::Restart(const TermInfo& term) {
  // What the previous term left unread is not read past: both inputs move.
  end = false;
  // A leftover count or pending flag would make Next skip data of the new term.
  position_ = 0;
  sentence_ = 0;
  occurrencesLeft_ = 0;
  blockLengthPending_ = false;
  nextBlockOffset_ = 0;
  frq_.Restart(term, format_);
  StartTerm(term);
}

void SegmentWordPosStreamReader::StartTerm(const TermInfo& term) {
  if (frq_.Remaining() > 0) {
    prx_->Seek(term.prxOffset);
    if (TermHasSkipData(format_, term.docFreq)) ReadBlockLength();
  }
  Next();
}

void SegmentWordPosStreamReader::SkipOccurrences(int32_t count) {
  InputStream& in = *prx_;
  for (; count > 0; --count) {
    in.ReadVInt();
    in.ReadVInt();
    if (payloadSize_ > 0) in.Seek(in.Position() + static_cast<uint64_t>(payloadSize_));
  }
}

void SegmentWordPosStreamReader::Next() {
  SkipOccurrences(occurrencesLeft_);
  occurrencesLeft_ = 0;
  // The length word lies after the block's last occurrences, so it can be read only once those are
  // passed.
  if (blockLengthPending_) ReadBlockLength();
  while (frq_.Remaining() > 0) {
    if (frq_.ReadPosting()) blockLengthPending_ = true;
    if (filter_->Accept(frq_.Doc())) {
      occurrencesLeft_ = frq_.Freq();
      position_ = 0;
      sentence_ = 0;
      ReadOccurrence();
      return;
    }
    SkipPositions();
  }
  end = true;
}

void SegmentWordPosStreamReader::SkipPositions() {
  SkipOccurrences(frq_.Freq());
  if (blockLengthPending_) ReadBlockLength();
}

void SegmentWordPosStreamReader::AfterJump() {
  // Here the cursor had already entered the next block while ".prx" had not. If the current
  // document ends block 1 and the jump passes block 2, nextBlockOffset_ still names block 2;
  // reading its length word moves the offset on to block 3.
  if (blockLengthPending_) {
    SkipOccurrences(occurrencesLeft_);
    ReadBlockLength();
  }
  occurrencesLeft_ = 0;
  prx_->Seek(nextBlockOffset_);
  ReadBlockLength();
}

bool SegmentWordPosStreamReader::SkipTo(int target) {
  return SkipPostingsTo(*this, frq_, target, [this] { AfterJump(); });
}

}  // namespace Toveld
