/*
 * Walks one term's postings with two streams in step: documents and frequencies from one,
 * positions, sentences and payloads from the other. NextPosting first drains the occurrences left
 * over from the current document, since the second stream is only ever read in sequence. When the
 * term has skip data, it opens a block whenever the previous one is used up, and each block's end
 * is checked before the next begins.
 */
#include "index/format/PostingsDecoder.h"

#include <algorithm>

#include "index/format/CorruptFile.h"

namespace Toveld {

PostingsDecoder::PostingsDecoder(Ref<InputStream> frq, Ref<InputStream> prx, const TermInfo& term,
                                 const SegmentFormat& format, int32_t documentCount)
    : frq_(std::move(frq)),
      prx_(std::move(prx)),
      format_(format),
      documentCount_(documentCount),
      skipData_(TermHasSkipData(format, term.docFreq)),
      remaining_(std::max(term.docFreq, 0)),
      payload_(static_cast<size_t>(std::max(format.payloadSize, 0))) {
  frq_->Seek(term.frqOffset);
  prx_->Seek(term.prxOffset);
}

void PostingsDecoder::CheckBlockEnds() {
  if (frq_->Position() != frqBlockEnd_) ThrowCorruptFile(*frq_);
  if (prx_->Position() != prxBlockEnd_) ThrowCorruptFile(*prx_);
}

void PostingsDecoder::StartBlock() {
  if (inSkipBlock_) CheckBlockEnds();
  // Skip entries are differences too, so the sum carries over from block to block and is never
  // reset within a term.
  skipRaw_ += frq_->ReadVInt();
  const uint32_t frqLength = frq_->ReadVInt();
  if (frqLength > frq_->Remaining()) ThrowCorruptFile(*frq_);
  frqBlockEnd_ = frq_->Position() + frqLength;
  const uint32_t prxLength = prx_->ReadVInt();
  if (prxLength > prx_->Remaining()) ThrowCorruptFile(*prx_);
  prxBlockEnd_ = prx_->Position() + prxLength;
  blockSize_ = std::min(format_.skipInterval, remaining_);
  inBlock_ = 0;
  inSkipBlock_ = true;
}

int32_t PostingsDecoder::ReadFreq() {
  const uint32_t freq = frq_->ReadVInt();
  if (freq == 0 || freq > 0x7FFFFFFFu) ThrowCorruptFile(*frq_);
  return static_cast<int32_t>(freq);
}

bool PostingsDecoder::NextPosting() {
  while (occurrencesLeft_ > 0) NextOccurrence();
  // No StartBlock follows the final block, so its ends are checked here. Clearing the flag lets
  // further calls just return false.
  if (remaining_ == 0) {
    if (inSkipBlock_) {
      CheckBlockEnds();
      inSkipBlock_ = false;
    }
    return false;
  }
  if (skipData_ && (!inSkipBlock_ || inBlock_ == blockSize_)) StartBlock();

  // Before the first posting document_ is -1, which lets document 0 pass the ordering check below,
  // while deltas start from 0.
  const int64_t previous = document_ < 0 ? 0 : document_;
  int64_t document;
  uint32_t f;
  const bool lastOfFullBlock = skipData_ && blockSize_ == format_.skipInterval && inBlock_ == blockSize_ - 1;
  // Here the document comes from the skip entry: raw 51 gives document 25 and f 1, so nothing is
  // read from the stream.
  if (lastOfFullBlock) {
    document = skipRaw_ >> 1;
    f = skipRaw_ & 1;
    freq_ = f ? 1 : ReadFreq();
  } else {
    const uint32_t code = frq_->ReadVInt();
    document = previous + (code >> 1);
    f = code & 1;
    freq_ = f ? 1 : ReadFreq();
    // The skip entry of a short block names its last posting.
    if (skipData_ && inBlock_ == blockSize_ - 1 && (static_cast<uint64_t>(document) << 1 | f) != skipRaw_)
      ThrowCorruptFile(*frq_);
  }
  if (document >= documentCount_ || (document_ >= 0 && document <= document_)) ThrowCorruptFile(*frq_);
  document_ = document;
  --remaining_;
  ++inBlock_;
  occurrencesLeft_ = freq_;
  position_ = 0;
  sentence_ = 0;
  return true;
}

bool PostingsDecoder::NextOccurrence() {
  if (occurrencesLeft_ == 0) return false;
  // Adding as unsigned makes an oversized delta wrap instead of overflowing a signed int.
  position_ = static_cast<int32_t>(static_cast<uint32_t>(position_) + prx_->ReadVInt());
  sentence_ = static_cast<int32_t>(static_cast<uint32_t>(sentence_) + prx_->ReadVInt());
  if (!payload_.empty()) prx_->ReadBytes(payload_.data(), payload_.size());
  --occurrencesLeft_;
  return true;
}

}  // namespace Toveld
