// PostingsDecoder: reads one term's postings and occurrences in order, in the
// layout of PostingsWriter.h, checking the layout as it goes.
//
// It is the plain sequential decoder (no filter, no skipping ahead): what a
// checking or dumping tool and the tests need. Search uses the postings
// stream readers, which jump through the skip entries.
//
// Checks, each raising 15 (CorruptFile.h) with the file's name: documents
// not strictly increasing or at or above the segment's document count, a
// freq of 0 or beyond the largest int32, a skip entry that disagrees with
// the block's last posting, a block whose byte length disagrees with its
// content or runs past the file. Reading past the end raises 15 from the
// stream.
//
// A decoder owns its two streams and is used by one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "index/format/SegmentFormat.h"
#include "index/format/TermInfo.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"

namespace Toveld {

class PostingsDecoder {
 public:
  // Positions both streams at the term's offsets. `documentCount` is the
  // segment's. REQUIRES: format.version >= 1 (postings delta-coded); format
  // as read by ReadFrqHeader.
  PostingsDecoder(Ref<InputStream> frq, Ref<InputStream> prx, const TermInfo& term, const SegmentFormat& format,
                  int32_t documentCount);

  // Moves to the next posting, reading past the unread occurrences of the
  // current one. False after the last posting.
  bool NextPosting();
  int32_t Document() const { return document_; }
  int32_t Freq() const { return freq_; }

  // Moves to the next occurrence of the current posting; false when its freq
  // occurrences have been read.
  bool NextOccurrence();
  int32_t Position() const { return position_; }
  int32_t Sentence() const { return sentence_; }
  const std::vector<uint8_t>& Payload() const { return payload_; }

 private:
  void StartBlock();
  void CheckBlockEnds();
  int32_t ReadFreq();

  Ref<InputStream> frq_;
  Ref<InputStream> prx_;
  SegmentFormat format_;
  int32_t documentCount_;
  bool skipData_;
  int32_t remaining_;

  int64_t document_ = -1;
  int32_t freq_ = 0;
  int32_t occurrencesLeft_ = 0;
  int32_t position_ = 0;
  int32_t sentence_ = 0;
  std::vector<uint8_t> payload_;

  // Skip blocks: postings read in the current block, its size, the running
  // raw value of the skip entries and where the block ends in each file.
  int32_t inBlock_ = 0;
  int32_t blockSize_ = 0;
  uint32_t skipRaw_ = 0;
  bool inSkipBlock_ = false;
  uint64_t frqBlockEnd_ = 0;
  uint64_t prxBlockEnd_ = 0;
};

}  // namespace Toveld
