/*
 * Steps through encoded dictionary entries, keeping each term as bytes until a caller wants its
 * units. The position lives in the decoder; `Next` moves it and drops the cached word, which
 * `GetWord` rebuilds at most once per term.
 */
#include "index/segment/SegmentWordStreamReader.h"

#include "index/format/TermText.h"

namespace Toveld {

SegmentWordStreamReader::SegmentWordStreamReader(Ref<InputStream> input, bool withId1Offset,
                                                 Ref<Referable<AtomicCounter>> owner)
    : decoder_(std::move(input), withId1Offset), owner_(std::move(owner)) {
  Next();
}

SegmentWordStreamReader::SegmentWordStreamReader(Ref<InputStream> input, const std::string& termBytes,
                                                 const TermInfo& info, Ref<Referable<AtomicCounter>> owner)
    : decoder_(std::move(input), false), owner_(std::move(owner)) {
  decoder_.SetBase(termBytes, info, 0);
}

const WString& SegmentWordStreamReader::GetWord() {
  if (!wordDecoded_) {
    DecodeTermBytes(decoder_.TermBytes(), word_);
    wordDecoded_ = true;
  }
  return word_;
}

void SegmentWordStreamReader::Next() {
  // Once the terminator has been read the decoder is not asked again, so further calls change
  // nothing.
  if (end) return;
  wordDecoded_ = false;
  if (!decoder_.Next()) end = true;
}

void SegmentWordStreamReader::SkipBelow(const std::string& termBytes) {
  while (!end && decoder_.TermBytes() < termBytes) Next();
}

}  // namespace Toveld
