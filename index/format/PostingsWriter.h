// PostingsWriter: writes the postings of one term after another into a
// segment's ".frq" and ".prx" files.
//
// ".frq" (after its header, SegmentFormat.h) holds each term's postings at
// the term's frqOffset. A posting is one document: VInt code = (delta << 1)
// | f, delta being the document minus the previous posting's (the first:
// the document itself) and f 1 when the term occurs once, then VInt freq
// only when f is 0.
// A term with at least skipInterval postings is cut into blocks of
// skipInterval postings (the last may be shorter). Let raw = 2 x doc + f.
// Each block is a skip entry, VInt raw(last posting of the block) -
// raw(last posting of the previous block, or 0), VInt byteLength, and then
// byteLength bytes: the block's postings in the form above, except that the
// last posting of a full block writes only its VInt freq, and nothing when
// its freq is 1 (its document is known from the skip entry). A short final
// block writes all its postings and still starts with a skip entry.
//
// ".prx" holds, for each posting, freq occurrences: VInt position delta,
// VInt sentence delta (both against the previous occurrence in the same
// document; the first of a document absolute) and payloadSize bytes. For a
// term with skip blocks, each block's occurrences are preceded by VInt
// byteLength.
//
// Usage per term: StartTerm, then for each document in increasing order
// AddPosting followed by exactly freq calls of AddOccurrence (positions
// increasing), then FinishTerm, whose result goes to the term dictionary.
// The last block of postings is kept in memory until it is complete.
//
// A writer borrows its two streams and is used by one thread. Stream errors
// (14) propagate; the files are then unusable.
#pragma once

#include <cstdint>

#include "index/format/ScratchBytes.h"
#include "index/format/SegmentFormat.h"
#include "index/format/TermInfo.h"
#include "runtime/OutputStream.h"

namespace Toveld {

class PostingsWriter {
 public:
  // REQUIRES: 0 <= payloadSize; skipInterval >= 2.
  PostingsWriter(OutputStream& frq, OutputStream& prx, int32_t payloadSize, int32_t skipInterval = kSkipInterval);
  PostingsWriter(const PostingsWriter&) = delete;
  PostingsWriter& operator=(const PostingsWriter&) = delete;

  // Notes the term's offsets in both files.
  void StartTerm();
  // REQUIRES: document >= 0 and above the previous posting's; freq >= 1.
  void AddPosting(int32_t document, int32_t freq);
  // `payload`: payloadSize bytes, or null for zeros.
  void AddOccurrence(int32_t position, int32_t sentence, const uint8_t* payload);
  // Writes the rest of the term. The result's docFreq is 0 (and nothing was
  // written) when the term got no posting; such a term is not added to the
  // dictionary.
  TermInfo FinishTerm();

 private:
  void WriteBlock();

  OutputStream& frq_;
  OutputStream& prx_;
  int32_t payloadSize_;
  int32_t skipInterval_;

  TermInfo term_;
  int32_t lastDocument_ = 0;
  uint32_t lastRaw_ = 0;
  uint32_t lastBlockRaw_ = 0;
  int32_t inBlock_ = 0;
  bool wroteBlock_ = false;
  int32_t lastPosition_ = 0;
  int32_t lastSentence_ = 0;
  ScratchBytes frqBlock_;
  ScratchBytes prxBlock_;
};

}  // namespace Toveld
