/*
 * Merges the query words' position streams through a heap that holds each word's next hit. The
 * constructor uses Land to place every word on its first candidate document and then takes the
 * first hit. TakeHit copies the heap's top into the public members and moves that word on, within
 * its document or through Land to a later candidate. The three Next methods differ only in what
 * they ask of the top before taking it.
 */
#include "search/rank/QueryHitIterator.h"

#include "search/rank/WordPresence.h"
#include "search/streams/ExpansionStreams.h"
#include "search/streams/WordPosAllStream.h"

namespace Toveld {

QueryHitIterator::QueryHitIterator(const Ref<IIndex>& index, const std::vector<FieldRecord>& words,
                                   std::span<const ScoredHit> candidates,
                                   const Ref<ISearchDocumentFilter>& filter)
    : candidates_(candidates), streams_(words.size()) {
  heap_.Reserve(words.size());
  Ref<IndexReader> reader = index->GetIndexReader();
  for (size_t i = 0; i < words.size(); ++i) {
    const FieldRecord& word = words[i];
    int32_t df = 0;
    Ref<WordPosStreamReader> stream;
    if (word.kind == kWordChosen || word.kind == kWordStem) {
      if (!reader) continue;
      WordPresence presence = FindWordPresence(*reader, word);
      if (!presence.present) continue;
      df = presence.documentFrequency;
      stream = MakeWordPosStream(word.word, word.synonyms, *reader, filter);
    } else if (word.kind == kWordMatchAll) {
      df = index->GetMaxDocument();
      stream = MakeRef<WordPosAllStream>(index, filter);
    } else {
      continue;
    }
    ++wordsFound;
    // The zeros are placeholders; Land fills in document, sentence and position before the entry
    // enters the heap.
    WordEntry entry{0, 0, 0, static_cast<int32_t>(i), df, 0, stream.get()};
    if (!Land(entry)) continue;
    heap_.Push(entry);
    // The heap entry keeps a plain pointer, so the stream must stay owned here for as long as the
    // entry is in the heap.
    streams_[i] = std::move(stream);
  }
  if (heap_.Empty()) {
    end = true;
    return;
  }
  TakeHit();
}

bool QueryHitIterator::NextHit() {
  if (heap_.Empty()) {
    end = true;
    return false;
  }
  TakeHit();
  return true;
}

bool QueryHitIterator::NextHitInDocument() {
  // An empty heap means the current hit was the last one; end is set only by this further call, so
  // that hit could still be read.
  if (heap_.Empty()) {
    end = true;
    return false;
  }
  if (heap_.Top().document != document) return false;
  TakeHit();
  return true;
}

bool QueryHitIterator::NextHitAtSameOffset() {
  if (heap_.Empty()) {
    end = true;
    return false;
  }
  const WordEntry& next = heap_.Top();
  if (next.document != document || next.sentence != sentence) return false;
  TakeHit();
  return true;
}

// nextCandidate only grows, so candidates are never searched twice for a word. With candidates 4,
// 9 and 15 and a stream holding 10 and 15, the skip to 4 lands on 10, the inner loop passes 4 and
// 9, and the next skip reaches 15.
bool QueryHitIterator::Land(WordEntry& entry) {
  while (entry.nextCandidate < candidates_.size()) {
    const int32_t target = candidates_[entry.nextCandidate].document;
    // A stream that cannot reach the target has nothing left for this walk,
    // whether or not it set its end flag.
    if (!entry.stream->SkipTo(target)) return false;
    const int32_t at = entry.stream->Doc();
    if (at == target) {
      entry.document = at;
      entry.position = entry.stream->Position();
      entry.sentence = entry.stream->Sentence();
      ++entry.nextCandidate;
      return true;
    }
    // The candidates the stream passed over hold no hit of this word.
    do {
      ++entry.nextCandidate;
    } while (entry.nextCandidate < candidates_.size() && candidates_[entry.nextCandidate].document < at);
  }
  return false;
}

void QueryHitIterator::TakeHit() {
  WordEntry& top = heap_.Top();
  // Copied out before the word moves on, since the steps below overwrite the entry.
  document = top.document;
  sentence = top.sentence;
  position = top.position;
  wordIndex = top.wordIndex;
  documentFrequency = top.documentFrequency;
  score = candidates_[top.nextCandidate - 1].finalScore;
  if (top.stream->NextPosition()) {
    top.position = top.stream->Position();
    top.sentence = top.stream->Sentence();
    heap_.TopChanged();
    return;
  }
  top.stream->Next();
  if (Land(top)) {
    heap_.TopChanged();
  } else {
    // The release needs top.wordIndex, so it comes before the pop that removes the entry.
    streams_[top.wordIndex] = nullptr;
    heap_.PopTop();
  }
}

}  // namespace Toveld
