/*
 * Reads one term's postings across parts as a single stream with rising document numbers. The two
 * stream classes leave the movement to ChainNext and ChainSkipTo, which work on the current part's
 * stream and call MoveOn when it ends. MoveOn sets the part's stream and its base together, since
 * Doc() adds the two. Constructors call MoveOn once to stand on the first document, and a false
 * answer from it must set end.
 */
#include "index/multi/SegmentsPostingsStreams.h"

namespace Toveld {

namespace {

// The unnamed pointer is only a tag: its type picks this overload or the one below for the chain's
// Stream, and its value is never read.
Ref<WordFreqStreamReader> OpenPart(IndexReader& reader, const WString& term, Ref<ISearchDocumentFilter> filter,
                                   WordFreqStreamReader*) {
  return reader.GetWordFreqStream(term, std::move(filter));
}

Ref<WordPosStreamReader> OpenPart(IndexReader& reader, const WString& term, Ref<ISearchDocumentFilter> filter,
                                  WordPosStreamReader*) {
  return reader.GetWordPosStream(term, std::move(filter));
}

// Next of a chained stream: the current part's Next, then on to the later
// parts when it has ended.
template <typename Chained, typename Chain>
void ChainNext(Chained& stream, Chain& chain) {
  if (stream.end) return;
  chain.Current().Next();
  if (chain.Current().end && !chain.MoveOn()) stream.end = true;
}

// SkipTo of a chained stream: the current part skips with its own skip
// data; a part that ends first hands over to the next parts.
template <typename Chained, typename Chain>
bool ChainSkipTo(Chained& stream, Chain& chain, int target) {
  // This test precedes Doc(), because a chain that never found a document may have no current
  // stream to ask.
  if (stream.end) return false;
  if (target <= stream.Doc()) return true;
  for (;;) {
    // With bases 0, 10, 15 and the stream on document 3, SkipTo(12) asks part 0 for 12. When that
    // part ends and part 1 starts at its document 0, Doc() is 10, so the loop asks part 1 for 2.
    if (chain.Current().SkipTo(target - chain.Base())) return true;
    if (!chain.MoveOn()) {
      stream.end = true;
      return false;
    }
    // The first document of a later part may already reach the target, and then it is the answer
    // without a skip.
    if (stream.Doc() >= target) return true;
  }
}

}  // namespace

template <typename Stream>
SegmentsChain<Stream>::SegmentsChain(Ref<SegmentsReader> reader, WString term, Ref<ISearchDocumentFilter> filter)
    : reader_(std::move(reader)),
      term_(std::move(term)),
      filter_(std::move(filter)) {}

template <typename Stream>
template <typename OpenHolder>
SegmentsChain<Stream>::SegmentsChain(Ref<SegmentsReader> reader,
                                     std::span<SegmentsWordStreamReader::PartWords* const> holders,
                                     Ref<ISearchDocumentFilter> filter, const OpenHolder& open)
    : reader_(std::move(reader)),
      filter_(std::move(filter)),
      openedAtOnce_(true) {
  opened_.reserve(holders.size());
  for (const SegmentsWordStreamReader::PartWords* holder : holders) {
    Ref<Stream> stream = open(*holder, PartFilter(holder->part));
    // Streams without a document are dropped here, so MoveOn can take the next entry without
    // testing its end.
    if (!stream->end) opened_.push_back({holder->part, std::move(stream)});
  }
}

template <typename Stream>
Ref<ISearchDocumentFilter> SegmentsChain<Stream>::PartFilter(int32_t part) const {
  const std::vector<int32_t>& bases = reader_->GetBases();
  const int32_t base = bases[static_cast<size_t>(part)];
  // The next base is there for the last part too, since the list closes with the total.
  return filter_->ForPart(base, bases[static_cast<size_t>(part) + 1] - base);
}

template <typename Stream>
bool SegmentsChain<Stream>::MoveOn() {
  // Streams opened from enumerators are already waiting in opened_; each is moved out when its
  // turn comes, which also lets go of the one before it.
  if (openedAtOnce_) {
    if (nextOpened_ == opened_.size()) return false;
    PartStream& next = opened_[nextOpened_++];
    base_ = reader_->GetBases()[static_cast<size_t>(next.part)];
    current_ = std::move(next.stream);
    return true;
  }
  const int32_t count = reader_->GetPartCount();
  while (partIndex_ < count) {
    // The index advances before any test, so a part without a reader or without a match is not
    // tried again.
    const int32_t part = partIndex_++;
    Ref<IndexReader> partReader = reader_->GetPartReader(part);
    if (!partReader) continue;
    base_ = reader_->GetBases()[static_cast<size_t>(part)];
    current_ = OpenPart(*partReader, term_, PartFilter(part), static_cast<Stream*>(nullptr));
    if (!current_->end) return true;
  }
  return false;
}

// The member functions are defined in this source file, so both forms are instantiated here for
// the other files that use them.
template class SegmentsChain<WordFreqStreamReader>;
template class SegmentsChain<WordPosStreamReader>;

SegmentsWordFreqStreamReader::SegmentsWordFreqStreamReader(Ref<SegmentsReader> reader, WString term,
                                                           Ref<ISearchDocumentFilter> filter)
    : chain_(std::move(reader), std::move(term), std::move(filter)) {
  if (!chain_.MoveOn()) end = true;
}

SegmentsWordFreqStreamReader::SegmentsWordFreqStreamReader(
    Ref<SegmentsReader> reader, std::span<SegmentsWordStreamReader::PartWords* const> holders,
    Ref<ISearchDocumentFilter> filter)
    : chain_(std::move(reader), holders, std::move(filter),
             [](const SegmentsWordStreamReader::PartWords& holder, Ref<ISearchDocumentFilter> partFilter) {
               // Runs while chain_ is being constructed. The chain keeps the part number and the
               // opened stream but no pointer to the holder, so the span need not outlive the
               // constructor.
               return holder.reader->GetCurrentWordFreqStream(*holder.words, std::move(partFilter));
             }) {
  if (!chain_.MoveOn()) end = true;
}

void SegmentsWordFreqStreamReader::Next() { ChainNext(*this, chain_); }

bool SegmentsWordFreqStreamReader::SkipTo(int target) { return ChainSkipTo(*this, chain_, target); }

SegmentsWordPosStreamReader::SegmentsWordPosStreamReader(Ref<SegmentsReader> reader, WString term,
                                                         Ref<ISearchDocumentFilter> filter)
    : chain_(std::move(reader), std::move(term), std::move(filter)) {
  if (!chain_.MoveOn()) end = true;
}

void SegmentsWordPosStreamReader::Next() { ChainNext(*this, chain_); }

bool SegmentsWordPosStreamReader::SkipTo(int target) { return ChainSkipTo(*this, chain_, target); }

}  // namespace Toveld
