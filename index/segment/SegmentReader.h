// SegmentReader: the terms and postings of one segment (files N + ".id1",
// ".id2", ".frq", ".prx").
//
// The segment's format parameters (version, skip interval, payload size)
// come from the legacy ".ver" file when there is one, else from the ".frq"
// header when the segment has a ".ddi" file; a segment with neither is of
// the oldest layout (version 0, no skip data, no header). A ".ver" that
// holds version 0 beside a ".ddi" defers to the ".frq" header, as the
// segment defers to the ".ddi" for its own parameters.
//
// A reader is counted and shared by the searches of its segment: its
// operations only read its fields and make new streams and enumerators,
// each with inputs of its own. Every stream and enumerator holds a counted
// reference to the reader (or to its dictionary), so the reader and the
// files it took from the directory's open-file table live until the last of
// them goes; the files go back to the table when the reader is destroyed.
// Lookups and streams raise 15 when a file is cut short or damaged (a
// posting that names a document at or above the segment's document count
// among them); a term the segment lacks is no error (its streams are made
// ended).
#pragma once

#include <cstdint>
#include <span>

#include "index/EditDistanceCosts.h"
#include "index/IndexReader.h"
#include "index/format/SegmentFormat.h"
#include "index/segment/TermDictionaryReader.h"
#include "runtime/Directory.h"
#include "runtime/File.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentReader final : public IndexReader {
 public:
  // Opens the dictionary and postings files of segment `name`, which holds
  // `documentCount` documents, and reads its format. Raises 12 when a file
  // is missing, 15 when one is cut short or records a format this reader
  // cannot read (a payload size above kMaxPayloadSize, a skip interval
  // below 1); nothing stays open then.
  SegmentReader(Ref<Directory> directory, WString name, int32_t documentCount);
  ~SegmentReader() override;
  SegmentReader(const SegmentReader&) = delete;
  SegmentReader& operator=(const SegmentReader&) = delete;

  Ref<WordStreamReader> GetEDWordStream(const WString& term, int32_t maxDistance,
                                        const EditDistanceCosts& costs) override;
  Ref<WordStreamReader> GetWordStream(const WString& term) override;
  Ref<WordStreamReader> GetAllWords() override;
  // `n` is accepted and not used.
  Ref<WordStreamReader> GetWildCardWordStream(const WString& pattern, int32_t n) override;
  Ref<WordStreamReader> GetSpellingSplitWordStream(const WString& word) override;
  // A SegmentWordFreqStreamReader (ended when the segment lacks the term).
  // REQUIRES: filter not null.
  Ref<WordFreqStreamReader> GetWordFreqStream(const WString& term, Ref<ISearchDocumentFilter> filter) override;
  // A SegmentWordPosStreamReader (ended when the segment lacks the term).
  // REQUIRES: filter not null.
  Ref<WordPosStreamReader> GetWordPosStream(const WString& term, Ref<ISearchDocumentFilter> filter) override;
  int32_t GetDocFreq(const WString& term) override;
  // One walk over the dictionary (TermDictionaryReader::FindDocFreqs).
  void GetDocFreqs(std::span<const WString* const> terms, std::span<int32_t> counts) override;
  // From the postings location an enumerator of this reader's dictionary
  // stands on; other enumerators' words are looked up.
  Ref<WordFreqStreamReader> GetCurrentWordFreqStream(WordStreamReader& words,
                                                     Ref<ISearchDocumentFilter> filter) override;

  // New inputs at offset 0 of ".frq" / ".prx": clones of the reader's
  // mapped inputs, so opening and reading one makes no system call.
  Ref<InputStream> OpenFrqStream() { return frqInput_->Clone(); }
  Ref<InputStream> OpenPrxStream() { return prxInput_->Clone(); }
  const SegmentFormat& GetFormat() const { return format_; }
  int32_t GetDocumentCount() const { return documentCount_; }
  TermDictionaryReader& GetDictionary() { return *dictionary_; }

 private:
  Ref<Directory> directory_;
  WString name_;
  int32_t documentCount_;
  SegmentFormat format_;
  Ref<TermDictionaryReader> dictionary_;
  Ref<File> frq_;
  Ref<File> prx_;
  // Never read: every stream of the segment is cloned from them.
  Ref<InputStream> frqInput_;
  Ref<InputStream> prxInput_;
};

}  // namespace Toveld
