// SegmentFrqCursor: the decoding state of one term's postings in a segment's
// ".frq" file, shared by the two segment postings readers.
//
// It reads raw postings (no filter) in the layout of PostingsWriter.h, for
// every version a segment may carry:
//  - version <= 0: no skip data; the code's shifted value is the absolute
//    document number;
//  - versions 1 to 6: skip blocks always; from version 7: skip blocks only
//    for lists of at least skipInterval postings (TermHasSkipData).
// A block starts with a skip entry {VInt raw delta, VInt byte length} that
// names the block's last posting; a full block stores of that posting only
// its freq (when not 1). The cursor keeps the pending entry, so a jump over
// whole blocks costs one seek and two VInts per block, and nothing else.
//
// Every posting read is checked against the segment's document count, so
// that a damaged ".frq" or term entry never hands out a document the
// segment does not have (one compare a posting; the order of the documents
// is not checked here).
//
// Everything here is inline: it is the innermost loop of every search. The
// cursor owns its input stream and is used by one thread. Reading past the
// end of the file, or a document at or above the segment's document count,
// raises 15 (naming the file); the cursor is then unusable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "index/format/CorruptFile.h"
#include "index/format/SegmentFormat.h"
#include "index/format/TermInfo.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"

namespace Toveld {

class SegmentFrqCursor {
 public:
  static constexpr int32_t kNoSkip = 0x7fffffff;

  // Moves the input to the term's postings and reads the first skip entry
  // when the list has skip data. A term without postings reads nothing.
  // `documentCount` is the segment's: every document read must lie below it.
  void Start(Ref<InputStream> input, const TermInfo& term, const SegmentFormat& format, int32_t documentCount) {
    input_ = std::move(input);
    documentLimit_ = static_cast<uint32_t>(std::max(documentCount, 0));
    Restart(term, format);
  }

  // Start on the same input and segment: moves it to another term's
  // postings.
  void Restart(const TermInfo& term, const SegmentFormat& format) {
    remaining_ = term.docFreq;
    absolute_ = format.version <= 0;
    doc_ = 0;
    freq_ = 0;
    skipCode_ = 0;
    sinceSkip_ = 0;
    if (remaining_ <= 0) {
      remaining_ = 0;
      pendingSkipDoc_ = skipIntervalMinusOne_ = kNoSkip;
      return;
    }
    input_->Seek(term.frqOffset);
    if (TermHasSkipData(format, term.docFreq)) {
      skipIntervalMinusOne_ = format.skipInterval - 1;
      ReadSkipEntry();
    } else {
      pendingSkipDoc_ = skipIntervalMinusOne_ = kNoSkip;
    }
  }

  // Postings not read yet.
  int32_t Remaining() const { return remaining_; }
  int32_t Doc() const { return doc_; }
  int32_t Freq() const { return freq_; }
  // Block jumps made so far (each one seek of the input).
  int32_t Jumps() const { return jumps_; }

  // Reads the next posting into Doc and Freq. Returns true when it was the
  // last posting of a block that another block follows: its occurrences in
  // ".prx" are then followed by that block's length word.
  // REQUIRES: Remaining() > 0.
  bool ReadPosting() {
    InputStream& in = *input_;
    if (sinceSkip_ == skipIntervalMinusOne_) {
      doc_ = pendingSkipDoc_;
      CheckDoc();
      freq_ = pendingSkipFreqIsOne_ ? 1 : static_cast<int32_t>(in.ReadVInt());
      --remaining_;
      sinceSkip_ = 0;
      if (remaining_ <= 0) return false;
      ReadSkipEntry();
      return true;
    }
    const uint32_t code = in.ReadVInt();
    const uint32_t base = absolute_ ? 0u : static_cast<uint32_t>(doc_);
    doc_ = static_cast<int32_t>(base + (code >> 1));
    CheckDoc();
    freq_ = (code & 1) ? 1 : static_cast<int32_t>(in.ReadVInt());
    --remaining_;
    ++sinceSkip_;
    return false;
  }

  // Jumps over every whole block whose last document is below `target`,
  // calling `afterJump` after each jump. Afterwards the next ReadPosting
  // reads the first posting of the block reached (the document of the last
  // skipped posting is its delta base). False when the jumps pass the last
  // posting: the list has no document >= target.
  template <typename AfterJump>
  bool JumpTowards(int32_t target, AfterJump&& afterJump) {
    while (target > pendingSkipDoc_) {
      remaining_ -= skipIntervalMinusOne_ + 1 - sinceSkip_;
      sinceSkip_ = 0;
      if (remaining_ < 1) {
        remaining_ = 0;
        return false;
      }
      doc_ = pendingSkipDoc_;
      input_->Seek(nextSkipOffset_);
      ReadSkipEntry();
      ++jumps_;
      afterJump();
    }
    return true;
  }

 private:
  // A document outside the segment (a negative one included) can only come
  // from damaged data.
  void CheckDoc() const {
    if (static_cast<uint32_t>(doc_) >= documentLimit_) [[unlikely]]
      ThrowCorruptFile(*input_);
  }

  void ReadSkipEntry() {
    InputStream& in = *input_;
    skipCode_ += in.ReadVInt();
    pendingSkipDoc_ = static_cast<int32_t>(skipCode_ >> 1);
    pendingSkipFreqIsOne_ = (skipCode_ & 1) != 0;
    const uint32_t length = in.ReadVInt();
    nextSkipOffset_ = in.Position() + length;
  }

  // The current posting.
  int32_t doc_ = 0;
  int32_t freq_ = 0;
  int32_t remaining_ = 0;
  // Postings read since the last skip posting; the next read is the skip
  // posting when it equals skipIntervalMinusOne_ (kNoSkip without skip data).
  int32_t sinceSkip_ = 0;
  int32_t skipIntervalMinusOne_ = kNoSkip;
  // The last posting of the current block, from its skip entry.
  int32_t pendingSkipDoc_ = kNoSkip;
  bool pendingSkipFreqIsOne_ = false;
  bool absolute_ = false;
  int32_t jumps_ = 0;
  // Running sum of the skip entries' raw values (2 x doc + freqIsOne).
  uint32_t skipCode_ = 0;
  // Where the next block's skip entry starts.
  uint64_t nextSkipOffset_ = 0;
  // The segment's document count.
  uint32_t documentLimit_ = 0;
  Ref<InputStream> input_;
};

// SkipTo of a postings stream over `frq` (PostingsStreams.h), shared by the
// two segment postings readers: jumps over the whole blocks below `target`
// (`afterJump` after each), then moves with the stream's own Next, which
// applies its filter, to the first document at or above it.
template <typename Stream, typename AfterJump>
bool SkipPostingsTo(Stream& stream, SegmentFrqCursor& frq, int target, AfterJump&& afterJump) {
  if (stream.end) return false;
  if (target <= frq.Doc()) return true;
  if (!frq.JumpTowards(target, std::forward<AfterJump>(afterJump))) {
    stream.end = true;
    return false;
  }
  do {
    stream.Next();
  } while (!stream.end && target > frq.Doc());
  return !stream.end;
}

}  // namespace Toveld
