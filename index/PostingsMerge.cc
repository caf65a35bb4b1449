#include "index/PostingsMerge.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <string>

#include "index/CorruptFile.h"
#include "index/PostingsWriter.h"
#include "index/SegmentFileNames.h"
#include "index/SegmentWordPosStreamReader.h"
#include "index/TermDictionaryWriter.h"
#include "index/TermText.h"
#include "runtime/OutputStream.h"

namespace Toveld {

namespace {

constexpr int32_t kPostingsBufferSize = 65536;

// Accepts the documents the window takes from the source, and every
// document from the end of its part of the window on, where the walk stops.
class WindowFilter final : public ISearchDocumentFilter {
 public:
  explicit WindowFilter(const MergeSourceWindow& window) : window_(window) {}
  bool Accept(int document) override { return document >= window_.limit || window_.NewNumber(document) >= 0; }

 private:
  const MergeSourceWindow& window_;
};

struct Cursor {
  PostingsMergeSource* source;
  // The source's place in the list, which orders equal terms.
  size_t order;
  Ref<ISearchDocumentFilter> filter;
};

// Greater-than for a min-heap: by term, then by source order. Terms are
// compared in their byte form, which sorts as their units do (TermText.h),
// so the heap decodes nothing.
struct CursorAfter {
  bool operator()(const Cursor* a, const Cursor* b) const {
    const int c = a->source->terms->WordBytes().compare(b->source->terms->WordBytes());
    return c != 0 ? c > 0 : a->order > b->order;
  }
};

// Copies the postings of the cursor's current term that the window takes.
void CopyPostings(Cursor& cursor, PostingsWriter& postings, int32_t payloadSize, uint8_t* payload) {
  PostingsMergeSource& source = *cursor.source;
  const TermInfo& info = source.terms->Info();
  if (info.docFreq <= 0) return;
  const MergeSourceWindow& window = *source.window;
  const int32_t sourcePayloadSize = source.format.payloadSize;
  const bool samePayloadSize = sourcePayloadSize == payloadSize;
  const size_t copied = static_cast<size_t>(std::min(sourcePayloadSize, payloadSize));
  Ref<SegmentWordPosStreamReader> reader =
      MakeRef<SegmentWordPosStreamReader>(source.prx, source.frq, info, cursor.filter, source.format, nullptr);
  while (!reader->end && reader->Doc() < window.limit) {
    const int32_t freq = reader->Freq();
    postings.AddPosting(window.NewNumber(reader->Doc()), freq);
    for (int32_t i = 0; i < freq; ++i) {
      if (i > 0) reader->NextPosition();
      const uint8_t* bytes = reader->Payload();
      if (!samePayloadSize) {
        std::memcpy(payload, bytes, copied);
        bytes = payload;
      }
      postings.AddOccurrence(reader->Position(), reader->Sentence(), bytes);
    }
    reader->Next();
  }
}

}  // namespace

int32_t TermIndexIntervalFor(int64_t largestTermCount) {
  if (largestTermCount > 100'000'000) return 2048;
  if (largestTermCount > 10'000'000) return 1024;
  return kDefaultTermIndexInterval;
}

void MergePostings(Directory& directory, const WString& name, std::vector<PostingsMergeSource>& sources,
                   int32_t payloadSize, int32_t indexInterval) {
  std::vector<Cursor> cursors;
  cursors.reserve(sources.size());
  std::priority_queue<Cursor*, std::vector<Cursor*>, CursorAfter> heap;
  for (size_t i = 0; i < sources.size(); ++i) {
    cursors.push_back(Cursor{&sources[i], i, MakeRef<WindowFilter>(*sources[i].window)});
  }
  for (Cursor& cursor : cursors) {
    if (!cursor.source->terms->end) heap.push(&cursor);
  }

  Ref<OutputStream> frq = directory.CreateOutput(SegmentFileName(name, kFrqExtension), kPostingsBufferSize);
  Ref<OutputStream> prx = directory.CreateOutput(SegmentFileName(name, kPrxExtension), kPostingsBufferSize);
  WriteFrqHeader(*frq, payloadSize);
  TermDictionaryWriter dictionary(directory, name);
  dictionary.SetIndexInterval(indexInterval);
  PostingsWriter postings(*frq, *prx, payloadSize);
  // Zero-filled: the padding of payloads from sources with a smaller size.
  std::vector<uint8_t> payload(static_cast<size_t>(std::max(payloadSize, 0)), 0);

  std::string termBytes;
  WString term;
  while (!heap.empty()) {
    termBytes = heap.top()->source->terms->WordBytes();
    postings.StartTerm();
    // Every cursor on this term, in source order; each moves on to a term
    // above it before it goes back into the heap.
    while (!heap.empty() && heap.top()->source->terms->WordBytes() == termBytes) {
      Cursor* cursor = heap.top();
      heap.pop();
      CopyPostings(*cursor, postings, payloadSize, payload.data());
      SegmentWordStreamReader& terms = *cursor->source->terms;
      terms.Next();
      if (terms.end) continue;
      if (terms.WordBytes().compare(termBytes) <= 0) ThrowCorruptFile(cursor->source->termFileName);
      heap.push(cursor);
    }
    const TermInfo info = postings.FinishTerm();
    if (info.docFreq > 0) {
      DecodeTermBytes(termBytes, term);
      dictionary.AddTerm(term, info);
    }
  }
  dictionary.Close();
  frq->Close();
  prx->Close();
}

}  // namespace Toveld
