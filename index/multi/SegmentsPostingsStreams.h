// The postings streams of a SegmentsReader: the parts' streams of one term
// chained in part order, document numbers shifted by each part's base.
//
// A part's stream is opened only when the previous part's has ended, and a
// part whose stream is ended at once (no such term, or every document
// refused) is passed over. Each part's stream takes the caller's filter as
// the part sees it (ISearchDocumentFilter::ForPart).
//
// A freq stream opened from a term enumerator (SegmentsReader::
// GetCurrentWordFreqStream) opens the streams of the parts holding the term
// at once, from their enumerators' positions.
//
// SkipTo asks the current part's stream to skip (so its skip data is used)
// and moves on to the next parts while the target lies beyond them; it lands
// where Next would, so the results are those of a Next loop.
//
// Each stream holds a counted reference to its reader (and so to the parts).
// Used by one thread. Errors of the parts pass to the caller.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "index/PostingsStreams.h"
#include "index/multi/SegmentsReader.h"
#include "index/multi/SegmentsWordStreamReader.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The part streams of one chained stream, opened one after the other.
// `Stream` is WordFreqStreamReader or WordPosStreamReader.
template <typename Stream>
class SegmentsChain {
 public:
  // Opens each part's stream of `term` when the part before it has ended.
  SegmentsChain(Ref<SegmentsReader> reader, WString term, Ref<ISearchDocumentFilter> filter);
  // Opens now, with `open(holder, filter)`, the stream of each part
  // enumerator of `holders` (in part order), and reads them one after the
  // other.
  template <typename OpenHolder>
  SegmentsChain(Ref<SegmentsReader> reader, std::span<SegmentsWordStreamReader::PartWords* const> holders,
                Ref<ISearchDocumentFilter> filter, const OpenHolder& open);

  // Opens the next parts until one has a document; false when none has.
  bool MoveOn();
  Stream& Current() { return *current_; }
  int32_t Base() const { return base_; }

 private:
  struct PartStream {
    int32_t part;
    Ref<Stream> stream;
  };

  // The caller's filter as part `part` sees it.
  Ref<ISearchDocumentFilter> PartFilter(int32_t part) const;

  Ref<SegmentsReader> reader_;
  WString term_;
  Ref<ISearchDocumentFilter> filter_;
  Ref<Stream> current_;
  // Opened from enumerators: the part streams not yet read from
  // opened_[nextOpened_] on.
  bool openedAtOnce_ = false;
  std::vector<PartStream> opened_;
  size_t nextOpened_ = 0;
  // Opened by term: parts opened so far; the current one is partIndex_ - 1.
  int32_t partIndex_ = 0;
  int32_t base_ = 0;
};

class SegmentsWordFreqStreamReader final : public WordFreqStreamReader {
 public:
  // Stands on the first accepted document of the first part that has one.
  SegmentsWordFreqStreamReader(Ref<SegmentsReader> reader, WString term, Ref<ISearchDocumentFilter> filter);
  // The postings of the term the part enumerators `holders` stand on.
  SegmentsWordFreqStreamReader(Ref<SegmentsReader> reader,
                               std::span<SegmentsWordStreamReader::PartWords* const> holders,
                               Ref<ISearchDocumentFilter> filter);

  int Doc() override { return chain_.Current().Doc() + chain_.Base(); }
  int Freq() override { return chain_.Current().Freq(); }
  void Next() override;
  bool SkipTo(int target) override;

 private:
  SegmentsChain<WordFreqStreamReader> chain_;
};

class SegmentsWordPosStreamReader final : public WordPosStreamReader {
 public:
  SegmentsWordPosStreamReader(Ref<SegmentsReader> reader, WString term, Ref<ISearchDocumentFilter> filter);

  int Doc() override { return chain_.Current().Doc() + chain_.Base(); }
  int Freq() override { return chain_.Current().Freq(); }
  void Next() override;
  bool SkipTo(int target) override;

  int Position() override { return chain_.Current().Position(); }
  int Sentence() override { return chain_.Current().Sentence(); }
  bool NextPosition() override { return chain_.Current().NextPosition(); }
  const uint8_t* Payload() override { return chain_.Current().Payload(); }
  bool HasPositionIn(int from, int to) override { return chain_.Current().HasPositionIn(from, to); }

 private:
  SegmentsChain<WordPosStreamReader> chain_;
};

}  // namespace Toveld
