#include "index/merge/SegmentMerger.h"

#include <algorithm>

#include "index/merge/DimensionMerge.h"
#include "index/merge/PostingsMerge.h"
#include "index/format/SegmentFileNames.h"
#include "index/segment/SegmentReader.h"
#include "index/merge/StoredDataMerge.h"

namespace Toveld {

bool SegmentMerger::Merge(Ref<Directory> directory, const WString& name, int32_t firstSource, int32_t firstDocument,
                          int32_t maxDocuments) {
  std::vector<IDocumentStates*> states;
  states.reserve(sources_.size());
  for (const Ref<Segment>& source : sources_) states.push_back(source.get());
  window_ = PlanMergeWindow(states, firstSource, firstDocument, maxDocuments);
  if (window_.documentsWritten == 0) return false;
  try {
    WriteSegment(*directory, name);
  } catch (...) {
    // Every stream of the new segment has been dropped by now.
    Segment::DeleteFiles(*directory, name);
    throw;
  }
  return true;
}

bool SegmentMerger::HasDocumentsFrom(int32_t firstSource, int32_t firstDocument) const {
  for (size_t s = static_cast<size_t>(std::max(firstSource, 0)); s < sources_.size(); ++s) {
    Segment& source = *sources_[s];
    const int32_t first = static_cast<int32_t>(s) == firstSource ? std::max(firstDocument, 0) : 0;
    for (int32_t d = first; d < source.GetMaxDocument(); ++d) {
      if (source.GetDocumentState(d) != kDocumentDeleted) return true;
    }
  }
  return false;
}

void SegmentMerger::WriteSegment(Directory& directory, const WString& name) {
  std::vector<StoredDataMergeSource> stored;
  stored.reserve(window_.sources.size());
  for (const MergeSourceWindow& window : window_.sources)
    stored.push_back(StoredDataMergeSource{sources_[static_cast<size_t>(window.source)].get(), &window});
  // The list's first source gives the payload size of the new segment.
  const int32_t payloadSize = sources_.front()->GetFormat().payloadSize;
  MergeStoredData(directory, name, stored, window_.documentsWritten, payloadSize, translation_);
  WritePostings(directory, name);
  WriteDimensions(directory, name);
}

void SegmentMerger::WritePostings(Directory& directory, const WString& name) {
  std::vector<PostingsMergeSource> sources;
  int64_t largestTermCount = 0;
  for (const MergeSourceWindow& window : window_.sources) {
    Segment& segment = *sources_[static_cast<size_t>(window.source)];
    Ref<SegmentWordStreamReader> terms = segment.ReadIdFile();
    largestTermCount = std::max<int64_t>(largestTermCount, segment.GetTermCount());
    Ref<SegmentReader> reader = segment.GetSegmentReader();
    PostingsMergeSource& source = sources.emplace_back(
        PostingsMergeSource{std::move(terms), reader->OpenFrqStream(), reader->OpenPrxStream(), reader->GetFormat(),
                            reader->GetDocumentCount(), &window,
                            SegmentFileName(segment.GetName(), kTermDictionaryExtension)});
    if (source.format.version == 0) {
      // Version-0 terms that hold U+2029 are read out first: they move in
      // the order when it becomes U+000A.
      source.remapsParagraphs = true;
      source.remappedTerms = CollectParagraphTerms(*segment.ReadIdFile());
    }
  }
  MergePostings(directory, name, sources, sources_.front()->GetFormat().payloadSize,
                TermIndexIntervalFor(largestTermCount));
}

void SegmentMerger::WriteDimensions(Directory& directory, const WString& name) {
  // Each source's rows have the width of its own files. The new rows have
  // the collection's current dimension count (or a wider source's), or the
  // translation's; without rows in any source, the new segment has no
  // dimension files.
  std::vector<Ref<SegmentDimData>> dimensions;
  int32_t dimensionCount = 0;
  for (const MergeSourceWindow& window : window_.sources) {
    Ref<SegmentDimData> data = sources_[static_cast<size_t>(window.source)]->GetSegmentDimData();
    if (data->GetRowCount() > 0) dimensionCount = std::max(dimensionCount, data->GetDimensionCount());
    dimensions.push_back(std::move(data));
  }
  if (dimensionCount == 0) return;
  if (translation_ != nullptr) {
    dimensionCount = translation_->DimensionCount();
    if (dimensionCount == 0) return;
  } else if (AttributeAndFieldManager* attributes = sources_.front()->GetAttributeManager()) {
    dimensionCount = std::max(dimensionCount, attributes->GetDimensionCount());
  }

  DimensionMerge merge(dimensionCount, window_.documentsWritten);
  // Documents of a source without dimension data (or that its map does not
  // cover) carry a row of no values, so ".dmm" covers every new document;
  // a narrower source's rows have no value in the dimensions they lack.
  const std::vector<int32_t> noValues(static_cast<size_t>(dimensionCount), 0);
  std::vector<int32_t> values(static_cast<size_t>(dimensionCount));
  std::vector<int32_t> sourceValues;
  for (size_t i = 0; i < window_.sources.size(); ++i) {
    const MergeSourceWindow& window = window_.sources[i];
    SegmentDimData& data = *dimensions[i];
    const int32_t sourceCount = data.GetDimensionCount();
    // Source row -> merged row id, registered on first use.
    std::vector<int32_t> rowIds(static_cast<size_t>(data.GetRowCount()), -1);
    for (int32_t d = window.first; d < window.limit; ++d) {
      const int32_t document = window.NewNumber(d);
      if (document < 0) continue;
      const int32_t row = data.RowOf(d);
      if (row < 0) {
        merge.SetDocumentRow(document, merge.AddRow(noValues));
        continue;
      }
      int32_t& id = rowIds[static_cast<size_t>(row)];
      if (id < 0) {
        if (translation_ != nullptr) {
          sourceValues.resize(static_cast<size_t>(sourceCount));
          for (int32_t k = 0; k < sourceCount; ++k) sourceValues[static_cast<size_t>(k)] = data.Rows().Value(row, k);
          translation_->TranslateDimensionRow(sourceValues, values);
        } else {
          for (int32_t k = 0; k < dimensionCount; ++k)
            values[static_cast<size_t>(k)] = k < sourceCount ? data.Rows().Value(row, k) : 0;
        }
        id = merge.AddRow(values);
      }
      merge.SetDocumentRow(document, id);
    }
  }
  Ref<OutputStream> dim = directory.CreateOutput(SegmentFileName(name, kDimensionRowsExtension));
  Ref<OutputStream> dmm = directory.CreateOutput(SegmentFileName(name, kDimensionMapExtension));
  merge.Write(*dim, *dmm);
  dim->Close();
  dmm->Close();
}

}  // namespace Toveld
