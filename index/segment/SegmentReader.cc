/*
 * Opens one segment's dictionary and postings files, works out the format they are in, and hands
 * out streams over them. A term query goes through the dictionary to a TermInfo, which a new
 * stream uses to find its postings in its own clones of the mapped inputs. Word enumerations are
 * left to the dictionary. The format and inputs are set in the constructor and only read
 * afterwards.
 */
#include "index/segment/SegmentReader.h"

#include "index/format/SegmentFileNames.h"
#include "index/segment/SegmentWordFreqStreamReader.h"
#include "index/segment/SegmentWordPosStreamReader.h"
#include "runtime/Log.h"

namespace Toveld {

SegmentReader::SegmentReader(Ref<Directory> directory, WString name, int32_t documentCount)
    : directory_(std::move(directory)), name_(std::move(name)), documentCount_(documentCount) {
  OutputToLog(3, "Opening Segment %ls", name_);
  // Made before a file is taken from the shared table, so a throw up to that point leaves this
  // reader nothing to give back.
  dictionary_ = MakeRef<TermDictionaryReader>(directory_, name_);

  // A version-0 ".ver" without a ".ddi" clears this too: the format then stays as
  // ReadLegacyVersionFile returned it.
  bool frqHeader = true;
  const WString versionName = SegmentFileName(name_, kLegacyVersionExtension);
  const bool hasDdi = directory_->FileExists(SegmentFileName(name_, kDocumentDataExtension));
  if (directory_->FileExists(versionName)) {
    Ref<InputStream> input = directory_->OpenInput(versionName);
    format_ = ReadLegacyVersionFile(*input);
    OutputToLog(3, "Version %d", format_.version);
    OutputToLog(3, "skip size %d", format_.skipInterval);
    // A ".ver" of version 0 leaves the format to the segment's ".ddi" (as
    // the segment itself reads it), and then to the ".frq" header.
    frqHeader = format_.version == 0 && hasDdi;
  } else if (!hasDdi) {
    // Version 0 makes the cursor take document numbers as absolute: a code of 15 is document 7
    // with freq 1, whatever came before.
    format_ = SegmentFormat{0, kNoSkipInterval, 0};
    frqHeader = false;
  }

  OutputToLog(3, "Opening FRQ file");
  frq_ = directory_->OpenCachedFile(SegmentFileName(name_, kFrqExtension));
  try {
    frqInput_ = InputStream::OpenMapped(frq_);
    if (frqHeader) {
      // The header is read through a clone, so frqInput_ stays at offset 0 for the streams cloned
      // later.
      Ref<InputStream> input = OpenFrqStream();
      format_ = ReadFrqHeader(*input);
      OutputToLog(3, "Version %d", format_.version);
      OutputToLog(3, "skip size %d", format_.skipInterval);
    }
    OutputToLog(3, "Opening PRX file");
    prx_ = directory_->OpenCachedFile(SegmentFileName(name_, kPrxExtension));
    prxInput_ = InputStream::OpenMapped(prx_);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the files go back here. prx_ is
    // still null when the failure came before it was opened.
    frqInput_ = nullptr;
    directory_->ReleaseCachedFile(std::move(frq_));
    if (prx_) directory_->ReleaseCachedFile(std::move(prx_));
    throw;
  }
  OutputToLog(3, "Index File Open");
}

SegmentReader::~SegmentReader() {
  directory_->ReleaseCachedFile(std::move(frq_));
  directory_->ReleaseCachedFile(std::move(prx_));
}

Ref<WordStreamReader> SegmentReader::GetEDWordStream(const WString& term, int32_t maxDistance,
                                                     const EditDistanceCosts& costs) {
  return dictionary_->GetEDWordStream(term, maxDistance, costs);
}

Ref<WordStreamReader> SegmentReader::GetWordStream(const WString& term) { return dictionary_->GetWordStream(term); }

Ref<WordStreamReader> SegmentReader::GetAllWords() { return dictionary_->GetAllWords(); }

Ref<WordStreamReader> SegmentReader::GetWildCardWordStream(const WString& pattern, int32_t) {
  return dictionary_->GetWildCardWordStream(pattern);
}

Ref<WordStreamReader> SegmentReader::GetSpellingSplitWordStream(const WString& word) {
  return dictionary_->GetSpellingSplitWordStream(word);
}

// A docFreq of 0 gives the cursor nothing to read, so the stream ends in its constructor. The
// reference to this reader keeps the files out of the destructor's hands while the stream lives.
Ref<WordFreqStreamReader> SegmentReader::GetWordFreqStream(const WString& term, Ref<ISearchDocumentFilter> filter) {
  TermInfo info;
  dictionary_->FindTerm(term, info);
  return MakeRef<SegmentWordFreqStreamReader>(OpenFrqStream(), info, std::move(filter), format_, documentCount_,
                                              Ref<Referable<AtomicCounter>>(this));
}

Ref<WordFreqStreamReader> SegmentReader::GetCurrentWordFreqStream(WordStreamReader& words,
                                                                  Ref<ISearchDocumentFilter> filter) {
  const auto* segmentWords = dynamic_cast<const SegmentWordStreamReader*>(&words);
  // Info() holds offsets into one segment's files, so it is used only from an enumerator of this
  // very dictionary that still stands on a word. Otherwise the word's text is looked up afresh.
  if (segmentWords == nullptr || segmentWords->end || !segmentWords->IsOwnedBy(*dictionary_))
    return GetWordFreqStream(words.GetWord(), std::move(filter));
  return MakeRef<SegmentWordFreqStreamReader>(OpenFrqStream(), segmentWords->Info(), std::move(filter), format_,
                                              documentCount_, Ref<Referable<AtomicCounter>>(this));
}

Ref<WordPosStreamReader> SegmentReader::GetWordPosStream(const WString& term, Ref<ISearchDocumentFilter> filter) {
  TermInfo info;
  dictionary_->FindTerm(term, info);
  return MakeRef<SegmentWordPosStreamReader>(OpenPrxStream(), OpenFrqStream(), info, std::move(filter), format_,
                                             documentCount_, Ref<Referable<AtomicCounter>>(this));
}

// Answered from the dictionary without opening postings, so documents that a filter would reject
// are counted too.
int32_t SegmentReader::GetDocFreq(const WString& term) {
  TermInfo info;
  dictionary_->FindTerm(term, info);
  return info.docFreq;
}

void SegmentReader::GetDocFreqs(std::span<const WString* const> terms, std::span<int32_t> counts) {
  dictionary_->FindDocFreqs(terms, counts);
}

}  // namespace Toveld
