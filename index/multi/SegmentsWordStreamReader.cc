/*
 * Merges the parts' sorted term enumerators into one sorted list in which equal terms appear once,
 * with their document frequencies added. Each enumerator with a current term is in one of two
 * places: heap_, ordered by that term, or holders_, the parts standing on the term handed out.
 * Next puts the holders back after moving them on, then takes out the new smallest term. The
 * derived classes differ only in how they open a part's enumerator.
 */
#include "index/multi/SegmentsWordStreamReader.h"

#include <algorithm>

#include "index/format/TermText.h"

namespace Toveld {

namespace {

using PartWords = SegmentsWordStreamReader::PartWords;

// Gives the term's byte form from the enumerator itself where it has one, else from the copy made
// by ReadBytes. It is a reference to current state, so an enumerator must be off the heap when it
// moves, or the heap order breaks.
const std::string& Bytes(const PartWords& p) {
  if (p.segmentWords != nullptr) return p.segmentWords->WordBytes();
  if (p.mergedWords != nullptr) return p.mergedWords->WordBytes();
  return p.bytes;
}

// Takes the byte form of the part's current term when its enumerator keeps
// none.
void ReadBytes(PartWords& p) {
  if (p.segmentWords == nullptr && p.mergedWords == nullptr) EncodeTermBytes(p.words->GetWord(), p.bytes);
}

// Heap order: the enumerator with the smallest current term at the front.
struct Later {
  // The arguments are swapped because the standard heap functions keep the greatest element in
  // front: with "ab" and "b", "ab" has to count as the greater.
  bool operator()(const PartWords* a, const PartWords* b) const { return Bytes(*b) < Bytes(*a); }
};

}  // namespace

SegmentsWordStreamReader::SegmentsWordStreamReader(Ref<SegmentsReader> reader,
                                                   const std::function<Ref<WordStreamReader>(IndexReader&)>& open)
    : reader_(std::move(reader)) {
  const int32_t count = reader_->GetPartCount();
  // This reservation must cover all parts: heap_ and holders_ point into parts_, and a
  // reallocation would leave those pointers dangling.
  parts_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Ref<IndexReader> part = reader_->GetPartReader(i);
    if (!part) continue;
    Ref<WordStreamReader> words = open(*part);
    if (!words || words->end) continue;
    // Both casts are made before words is moved into the entry; the plain pointers stay valid
    // because the entry keeps the enumerator alive.
    const auto* segmentWords = dynamic_cast<const SegmentWordStreamReader*>(words.get());
    const auto* mergedWords = dynamic_cast<const SegmentsWordStreamReader*>(words.get());
    // The reader's part number i is stored, not the position in parts_, which falls behind once a
    // part is passed over.
    PartWords& p = parts_.emplace_back(PartWords{i, std::move(part), std::move(words), segmentWords, mergedWords, {}});
    ReadBytes(p);
  }
  heap_.reserve(parts_.size());
  holders_.reserve(parts_.size());
  for (PartWords& p : parts_) heap_.push_back(&p);
  std::make_heap(heap_.begin(), heap_.end(), Later());
  Next();
}

// Decodes on the first call for each term, so callers that skip terms don't pay for it. The
// reference shows another term once Next and GetWord have run again.
const WString& SegmentsWordStreamReader::GetWord() {
  if (!wordDecoded_) {
    DecodeTermBytes(wordBytes_, word_);
    wordDecoded_ = true;
  }
  return word_;
}

void SegmentsWordStreamReader::Next() {
  if (end) return;
  // The holders of the term handed out last move on only now.
  while (!holders_.empty()) {
    PartWords* holder = holders_.back();
    holder->words->Next();
    // An ended enumerator is not put back, so the heap runs empty when all parts are done.
    if (!holder->words->end) {
      ReadBytes(*holder);
      heap_.push_back(holder);
      std::push_heap(heap_.begin(), heap_.end(), Later());
    }
    holders_.pop_back();
  }
  wordDecoded_ = false;
  docFreq_ = 0;
  if (heap_.empty()) {
    wordBytes_.clear();
    end = true;
    return;
  }
  // A copy, since the loop below takes this front away while still comparing with its term.
  wordBytes_ = Bytes(*heap_.front());
  while (!heap_.empty() && Bytes(*heap_.front()) == wordBytes_) {
    std::pop_heap(heap_.begin(), heap_.end(), Later());
    // pop_heap has moved the smallest entry to the back. If parts 0 and 2 hold the term with 3 and
    // 4 documents, docFreq_ becomes 7 and both are holders.
    docFreq_ += heap_.back()->words->GetDocFreq();
    holders_.push_back(heap_.back());
    heap_.pop_back();
  }
  // Equal terms leave the heap in no fixed part order, but the postings chain reads holders in
  // sequence and needs rising bases.
  std::sort(holders_.begin(), holders_.end(), [](const PartWords* a, const PartWords* b) { return a->part < b->part; });
}

SegmentsSingleWordStreamReader::SegmentsSingleWordStreamReader(Ref<SegmentsReader> reader, const WString& term)
    : SegmentsWordStreamReader(std::move(reader), [&term](IndexReader& part) {
        return term.empty() ? part.GetAllWords() : part.GetWordStream(term);
      }) {}

SegmentsEDWordStreamReader::SegmentsEDWordStreamReader(Ref<SegmentsReader> reader, const WString& term,
                                                       int32_t maxDistance, const EditDistanceCosts& costs)
    : SegmentsWordStreamReader(std::move(reader), [&](IndexReader& part) {
        return part.GetEDWordStream(term, maxDistance, costs);
      }) {}

SegmentsWildCardWordStreamReader::SegmentsWildCardWordStreamReader(Ref<SegmentsReader> reader,
                                                                   const WString& pattern, int32_t n)
    : SegmentsWordStreamReader(std::move(reader),
                               [&](IndexReader& part) { return part.GetWildCardWordStream(pattern, n); }) {}

SegmentsSpellingSplitWordStreamReader::SegmentsSpellingSplitWordStreamReader(Ref<SegmentsReader> reader,
                                                                             const WString& word)
    : SegmentsWordStreamReader(std::move(reader),
                               [&](IndexReader& part) { return part.GetSpellingSplitWordStream(word); }) {}

}  // namespace Toveld
