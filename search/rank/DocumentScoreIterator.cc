#include "search/rank/DocumentScoreIterator.h"

#include <algorithm>
#include <cmath>

#include "search/rank/WordPresence.h"
#include "search/streams/ExpansionStreams.h"
#include "search/streams/WordFreqAllStream.h"

namespace Toveld {

DocumentScoreIterator::DocumentScoreIterator(const Ref<IIndex>& index, const std::vector<FieldRecord>& words,
                                             Ref<WordFreqStreamReader> restriction, int32_t documentCount,
                                             const Ref<ISearchDocumentFilter>& filter,
                                             MatchBounds restrictionBounds)
    : streams_(words.size()),
      documentCount_(documentCount),
      maxDocument_(index->GetMaxDocument()),
      restriction_(std::move(restriction)),
      restrictionBounds_(restriction_ ? restrictionBounds : MatchBounds::Unknown()) {
  active_.Reserve(words.size());
  demoted_.Reserve(words.size());
  Ref<IndexReader> reader = index->GetIndexReader();
  for (size_t i = 0; i < words.size(); ++i) {
    const FieldRecord& word = words[i];
    int32_t df = 0;
    Ref<WordFreqStreamReader> stream;
    if (word.kind == kWordChosen || word.kind == kWordStem) {
      if (!reader) continue;
      WordPresence presence = FindWordPresence(*reader, word);
      if (!presence.present) continue;
      df = presence.documentFrequency;
      stream = MakeWordFreqStream(word.word, word.synonyms, *reader, filter);
      CountFrequency(df);
      for (const WString& synonym : word.synonyms) CountFrequency(reader->GetDocFreq(synonym));
    } else if (word.kind == kWordMatchAll) {
      df = maxDocument_;
      stream = MakeRef<WordFreqAllStream>(index, filter);
      CountFrequency(df);
    } else {
      continue;
    }
    if (stream->end) continue;
    active_.Push(WordEntry{stream->Doc(), stream->Freq(), df, static_cast<int32_t>(i), word.weight, stream.get()});
    streams_[i] = std::move(stream);
    ++wordsFound;
  }
  restrictionEnded_ = restriction_ && restriction_->end;
  if (active_.Empty()) {
    end = true;
    return;
  }
  AlignActive();
  if (restrictionEnded_ || active_.Empty()) {
    wordsFound = 0;
    end = true;
    return;
  }
  TakePair(active_, true);
  found_ = 1;
  lastFound_ = document;
}

void DocumentScoreIterator::CountFrequency(int32_t documentFrequency) {
  largestFrequency_ = std::max(largestFrequency_, documentFrequency);
  summedFrequencies_ += std::max(documentFrequency, 0);
}

bool DocumentScoreIterator::Advance() {
  if (end) return false;
  // Every demoted word still behind the current document catches up with it,
  // so that each contributes wherever the other words lead.
  while (!demoted_.Empty() && demoted_.Top().document < document) SkipTop(demoted_, document);
  if (!demoted_.Empty() && demoted_.Top().document == document) {
    TakePair(demoted_, false);
    return true;
  }
  if (!active_.Empty() && !restrictionEnded_) {
    const int32_t previous = document;
    TakePair(active_, true);
    if (document == previous) return true;
    ++found_;
    lastFound_ = document;
    return false;
  }
  end = true;
  return false;
}

void DocumentScoreIterator::Next() {
  if (end) return;
  if (lastFound_ == document && found_ > 0) {
    --found_;
    // A refused document the extrapolation already counted.
    if (pruning_ && document < covered_ && counted_ > 0) --counted_;
  }
  while (Advance()) {
  }
}

int32_t DocumentScoreIterator::MatchCount(bool callerRefuses) const {
  if (!pruning_) return found_;
  const int64_t live = std::max(documentCount_, 0);
  int64_t lower = found_;
  int64_t upper = std::min<int64_t>(live, int64_t{counted_} + std::max(maxDocument_ - covered_, 0));
  upper = std::min({upper, summedFrequencies_, restrictionBounds_.most});
  if (!callerRefuses) {
    const int64_t deleted = std::max<int64_t>(int64_t{maxDocument_} - live, 0);
    const int64_t least = restriction_ ? restrictionBounds_.least : int64_t{largestFrequency_};
    lower = std::max(lower, least - deleted);
  }
  // At document 0 there is nothing to extrapolate from.
  const double extrapolated = covered_ > 0 ? std::floor(static_cast<double>(counted_) * maxDocument_ / covered_)
                                           : static_cast<double>(found_);
  // Every bound holds for the true count, so lower <= upper; should the
  // index's counts disagree, the live documents win.
  const double estimate = std::min(std::max(extrapolated, static_cast<double>(lower)), static_cast<double>(upper));
  return static_cast<int32_t>(std::max(estimate, 0.0));
}

bool DocumentScoreIterator::SkipTop(WordHeap& heap, int32_t target) {
  WordEntry& top = heap.Top();
  // A stream that cannot reach the target has nothing left for this walk,
  // whether or not it set its end flag.
  if (!top.stream->SkipTo(target)) {
    Release(top);
    heap.PopTop();
    return false;
  }
  top.document = top.stream->Doc();
  top.frequency = top.stream->Freq();
  heap.TopChanged();
  return true;
}

void DocumentScoreIterator::AlignActive() {
  if (!restriction_ || restrictionEnded_) return;
  while (!active_.Empty()) {
    const int32_t allowed = restriction_->Doc();
    const int32_t top = active_.Top().document;
    if (top == allowed) return;
    if (top < allowed) {
      SkipTop(active_, allowed);
    } else if (!restriction_->SkipTo(top)) {
      restrictionEnded_ = true;
      return;
    }
  }
}

void DocumentScoreIterator::TakePair(WordHeap& heap, bool fromActive) {
  WordEntry& top = heap.Top();
  frequency = top.frequency;
  documentFrequency = top.documentFrequency;
  document = top.document;
  wordIndex = top.wordIndex;
  top.stream->Next();
  if (top.stream->end) {
    Release(top);
    heap.PopTop();
  } else {
    top.document = top.stream->Doc();
    top.frequency = top.stream->Freq();
    if (fromActive && top.weight + demotedWeight_ < threshold) {
      const WordEntry entry = top;
      heap.PopTop();
      Demote(entry);
    } else {
      heap.TopChanged();
    }
  }
  // Demoted words only follow the current document; only the active heap
  // meets the restriction (moving the restriction for a demoted word would
  // skip documents the active words hold).
  if (fromActive) AlignActive();
}

void DocumentScoreIterator::Demote(const WordEntry& entry) {
  if (!pruning_) {
    pruning_ = true;
    // The count stops here: what it covers is extrapolated at the end. The
    // current document is taken before it is counted, so it is covered
    // only when an earlier pair of it counted it already.
    counted_ = found_;
    covered_ = lastFound_ == document ? document + 1 : document;
  }
  demotedWeight_ += entry.weight;
  demoted_.Push(entry);
}

void DocumentScoreIterator::Release(const WordEntry& entry) { streams_[entry.wordIndex] = nullptr; }

}  // namespace Toveld
