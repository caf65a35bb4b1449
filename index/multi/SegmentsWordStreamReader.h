// The term enumerators of a SegmentsReader: one enumerator per part, merged
// in term order.
//
// Terms compare unit by unit as unsigned 16-bit values, a proper prefix
// first, which is the byte order of their byte forms (TermText.h): the
// merge compares the byte forms a segment's enumerator keeps, so no part's
// term is decoded but the one handed out. Equal terms of several parts come out once, with the sum of the
// parts' document frequencies (for the edit-distance, wildcard and split-word
// enumerations, whose parts answer 1 per term, that is the number of parts
// holding the term). A part whose enumerator is ended at once takes no part.
// After the last term `end` is set and the word is empty.
//
// The part enumerators holding the current term stay on it until the next
// Next moves them on (Holders), so the term's postings can be opened from
// their positions (SegmentsReader::GetCurrentWordFreqStream).
//
// The kinds differ only in what they open per part. Each enumerator holds a
// counted reference to its reader (and so to the parts) and owns its part
// enumerators. Used by one thread. Errors of the parts pass to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "index/EditDistanceCosts.h"
#include "index/PostingsStreams.h"
#include "index/multi/SegmentsReader.h"
#include "index/segment/SegmentWordStreamReader.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentsWordStreamReader : public WordStreamReader {
 public:
  // A part's enumerator with the part's place in the reader.
  struct PartWords {
    int32_t part;
    Ref<IndexReader> reader;
    Ref<WordStreamReader> words;
    // The enumerator when it keeps its term's byte form, else null and
    // `bytes` holds that form.
    const SegmentWordStreamReader* segmentWords = nullptr;
    const SegmentsWordStreamReader* mergedWords = nullptr;
    std::string bytes;
  };

  // Decoded from the byte form on the first call for a term.
  const WString& GetWord() override;
  int GetDocFreq() override { return docFreq_; }
  void Next() override;
  // The current term's byte form (TermText.h).
  const std::string& WordBytes() const { return wordBytes_; }

  // Whether `reader` made this enumerator.
  bool IsReadingFrom(const SegmentsReader& reader) const { return reader_.get() == &reader; }
  // The part enumerators standing on the current term, in part order
  // (empty once ended).
  std::span<PartWords* const> Holders() const { return holders_; }

 protected:
  // Opens each part's enumerator with `open` (parts without an index reader
  // are passed over) and moves to the first term.
  SegmentsWordStreamReader(Ref<SegmentsReader> reader, const std::function<Ref<WordStreamReader>(IndexReader&)>& open);

 private:
  Ref<SegmentsReader> reader_;
  WString word_;
  bool wordDecoded_ = false;
  std::string wordBytes_;
  int32_t docFreq_ = 0;
  // Every part's enumerator that had a term when opened.
  std::vector<PartWords> parts_;
  // Those past the current term that have a term, as a heap whose front has
  // the smallest term.
  std::vector<PartWords*> heap_;
  std::vector<PartWords*> holders_;
};

// Each part's terms from the first term >= `term`; every term when `term`
// is empty.
class SegmentsSingleWordStreamReader final : public SegmentsWordStreamReader {
 public:
  SegmentsSingleWordStreamReader(Ref<SegmentsReader> reader, const WString& term);
};

class SegmentsEDWordStreamReader final : public SegmentsWordStreamReader {
 public:
  SegmentsEDWordStreamReader(Ref<SegmentsReader> reader, const WString& term, int32_t maxDistance,
                             const EditDistanceCosts& costs);
};

class SegmentsWildCardWordStreamReader final : public SegmentsWordStreamReader {
 public:
  SegmentsWildCardWordStreamReader(Ref<SegmentsReader> reader, const WString& pattern, int32_t n);
};

class SegmentsSpellingSplitWordStreamReader final : public SegmentsWordStreamReader {
 public:
  SegmentsSpellingSplitWordStreamReader(Ref<SegmentsReader> reader, const WString& word);
};

}  // namespace Toveld
