#include "search/rank/DocumentScoreIterator.h"

#include <limits>

#include "search/rank/WordPresence.h"
#include "search/streams/ExpansionStreams.h"
#include "search/streams/WordFreqAllStream.h"

namespace Toveld {

DocumentScoreIterator::DocumentScoreIterator(const Ref<IIndex>& index, const std::vector<FieldRecord>& words,
                                             Ref<WordFreqStreamReader> restriction, int32_t documentCount,
                                             const Ref<ISearchDocumentFilter>& filter)
    : streams_(words.size()), documentCount_(documentCount), restriction_(std::move(restriction)) {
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
    } else if (word.kind == kWordMatchAll) {
      df = index->GetMaxDocument();
      stream = MakeRef<WordFreqAllStream>(index, filter);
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
  matchCount = 1;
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
    if (!pruning_) ++matchCount;
    return false;
  }
  end = true;
  return false;
}

void DocumentScoreIterator::Next() {
  if (end) return;
  if (!pruning_ && matchCount > 0) --matchCount;
  while (Advance()) {
  }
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
    // Extrapolates the documents met so far over the partition; at document
    // 0 there is nothing to extrapolate from.
    if (document > 0) {
      const double estimate = static_cast<double>(documentCount_) * matchCount / document;
      matchCount = estimate >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                   : static_cast<int32_t>(estimate);
    }
  }
  demotedWeight_ += entry.weight;
  demoted_.Push(entry);
}

void DocumentScoreIterator::Release(const WordEntry& entry) { streams_[entry.wordIndex] = nullptr; }

}  // namespace Toveld
