/*
 * Buffers a term's postings and occurrences in memory and copies them to the two files a block at
 * a time, because each block is preceded by its byte length. Whether a term gets skip entries is
 * settled late: by the first posting beyond a full block, or in FinishTerm.
 */
#include "index/format/PostingsWriter.h"

namespace Toveld {

PostingsWriter::PostingsWriter(OutputStream& frq, OutputStream& prx, int32_t payloadSize, int32_t skipInterval)
    : frq_(frq), prx_(prx), payloadSize_(payloadSize), skipInterval_(skipInterval) {}

void PostingsWriter::StartTerm() {
  term_ = TermInfo{0, prx_.Position(), frq_.Position()};
  lastDocument_ = 0;
  lastRaw_ = 0;
  lastBlockRaw_ = 0;
  inBlock_ = 0;
  wroteBlock_ = false;
  frqBlock_.Clear();
  prxBlock_.Clear();
}

void PostingsWriter::AddPosting(int32_t document, int32_t freq) {
  // A full block is written only when another posting arrives, since the occurrences of its last
  // posting are added after that posting.
  if (inBlock_ == skipInterval_) WriteBlock();
  const uint32_t f = freq == 1 ? 1 : 0;
  const uint32_t delta = static_cast<uint32_t>(document) - static_cast<uint32_t>(lastDocument_);
  if (inBlock_ == skipInterval_ - 1) {
    // The block is full: its last document travels in the skip entry.
    if (f == 0) frqBlock_.AppendVInt(static_cast<uint32_t>(freq));
  } else {
    frqBlock_.AppendVInt((delta << 1) | f);
    if (f == 0) frqBlock_.AppendVInt(static_cast<uint32_t>(freq));
  }
  lastDocument_ = document;
  lastRaw_ = (static_cast<uint32_t>(document) << 1) | f;
  ++inBlock_;
  ++term_.docFreq;
  lastPosition_ = 0;
  lastSentence_ = 0;
}

void PostingsWriter::AddOccurrence(int32_t position, int32_t sentence, const uint8_t* payload) {
  prxBlock_.AppendVInt(static_cast<uint32_t>(position) - static_cast<uint32_t>(lastPosition_));
  prxBlock_.AppendVInt(static_cast<uint32_t>(sentence) - static_cast<uint32_t>(lastSentence_));
  const size_t size = static_cast<size_t>(payloadSize_);
  if (payload != nullptr) {
    prxBlock_.AppendBytes(payload, size);
  } else {
    prxBlock_.AppendZeros(size);
  }
  lastPosition_ = position;
  lastSentence_ = sentence;
}

void PostingsWriter::WriteBlock() {
  // If the last block ended at raw 51 and this one ends at document 40 with freq 3, raw is 80 and
  // 29 is written.
  frq_.WriteVInt(lastRaw_ - lastBlockRaw_);
  frq_.WriteVInt(static_cast<uint32_t>(frqBlock_.Size()));
  frqBlock_.WriteTo(frq_);
  prx_.WriteVInt(static_cast<uint32_t>(prxBlock_.Size()));
  prxBlock_.WriteTo(prx_);
  lastBlockRaw_ = lastRaw_;
  wroteBlock_ = true;
  inBlock_ = 0;
  frqBlock_.Clear();
  prxBlock_.Clear();
}

TermInfo PostingsWriter::FinishTerm() {
  if (term_.docFreq == 0) return term_;
  // With interval 10, 7 postings go out bare and 10 as one block; 23 give two full blocks and a
  // short one of 3.
  if (inBlock_ == skipInterval_ || (inBlock_ > 0 && wroteBlock_)) {
    WriteBlock();
  } else if (inBlock_ > 0) {
    // Fewer postings than one block: no skip data at all.
    frqBlock_.WriteTo(frq_);
    prxBlock_.WriteTo(prx_);
    frqBlock_.Clear();
    prxBlock_.Clear();
    inBlock_ = 0;
  }
  return term_;
}

}  // namespace Toveld
