#include "index/merge/PostingsMerge.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "index/format/CorruptFile.h"
#include "index/format/PostingsWriter.h"
#include "index/format/SegmentFileNames.h"
#include "index/segment/SegmentWordPosStreamReader.h"
#include "index/format/TermDictionaryWriter.h"
#include "index/format/TermText.h"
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

// The byte form of U+2029 in a term, and of the U+000A it becomes.
constexpr std::string_view kParagraphBytes = "\xE2\x80\xA9";

bool HasParagraph(const std::string& bytes) { return bytes.find(kParagraphBytes) != std::string::npos; }

// One source's terms as the merge walks them: its dictionary and, for a
// version-0 source, its remapped terms, in one order.
struct Cursor {
  PostingsMergeSource* source;
  // The source's place in the list, which orders equal terms.
  size_t order;
  Ref<ISearchDocumentFilter> filter;
  // The current term: its byte form (the dictionary's current entry or a
  // remapped term) and where its postings lie; more than one place only
  // where remapping joined terms.
  const std::string* bytes = nullptr;
  std::vector<TermInfo> infos{};
  // Whether the current term includes the dictionary's current entry, and
  // how many remapped terms it includes.
  bool fromDictionary = false;
  size_t remappedTaken = 0;
  // The next remapped term.
  size_t remapped = 0;
  // The source's postings stream, made for the first term copied and
  // restarted for every later one.
  Ref<SegmentWordPosStreamReader> postings{};

  // Passes over the dictionary entries left to the remapped terms.
  void SkipParagraphTerms() {
    SegmentWordStreamReader& terms = *source->terms;
    while (source->remapsParagraphs && !terms.end && HasParagraph(terms.WordBytes())) terms.Next();
  }

  // Makes the smallest of the dictionary's entry and the next remapped
  // terms the current term; false when both have ended.
  bool Load() {
    SegmentWordStreamReader& terms = *source->terms;
    const std::vector<RemappedTerm>& list = source->remappedTerms;
    infos.clear();
    fromDictionary = !terms.end && (remapped == list.size() || terms.WordBytes() <= list[remapped].bytes);
    if (fromDictionary) {
      bytes = &terms.WordBytes();
      infos.push_back(terms.Info());
    } else if (remapped < list.size()) {
      bytes = &list[remapped].bytes;
    } else {
      return false;
    }
    remappedTaken = 0;
    while (remapped + remappedTaken < list.size() && list[remapped + remappedTaken].bytes == *bytes) {
      infos.push_back(list[remapped + remappedTaken].info);
      ++remappedTaken;
    }
    return true;
  }

  // Moves past the current term; false when the source has no term left.
  // Raises 15 when the dictionary's next entry does not follow `current`.
  bool Advance(const std::string& current) {
    remapped += remappedTaken;
    if (fromDictionary) {
      SegmentWordStreamReader& terms = *source->terms;
      terms.Next();
      SkipParagraphTerms();
      if (!terms.end && terms.WordBytes().compare(current) <= 0) ThrowCorruptFile(source->termFileName);
    }
    return Load();
  }
};

// A term's byte form as the heap keys it: its first 8 bytes as one
// big-endian number (zero-padded), so that most comparisons of a merge with
// many sources read only the heap's own array.
struct TermKey {
  uint64_t prefix;
  size_t length;
  const std::string* bytes;

  explicit TermKey(const std::string& term) : prefix(0), length(term.size()), bytes(&term) {
    const size_t n = std::min<size_t>(term.size(), 8);
    for (size_t i = 0; i < n; ++i) prefix |= uint64_t{static_cast<uint8_t>(term[i])} << (56 - 8 * i);
  }
  // As std::string::compare of the byte forms.
  int Compare(const TermKey& other) const {
    if (prefix != other.prefix) return prefix < other.prefix ? -1 : 1;
    // Up to 8 bytes the prefix holds all of both terms but their lengths.
    if (length <= 8 && other.length <= 8) return length == other.length ? 0 : (length < other.length ? -1 : 1);
    return bytes->compare(*other.bytes);
  }
};

// The cursors that have a current term, smallest term on top, then by
// source order. Terms are compared in their byte form, which sorts as their
// units do (TermText.h), so the heap decodes nothing.
class CursorHeap {
 public:
  explicit CursorHeap(size_t capacity) { entries_.reserve(capacity); }
  bool Empty() const { return entries_.empty(); }
  Cursor& Top() const { return *entries_.front().cursor; }
  const TermKey& TopKey() const { return entries_.front().key; }

  void Push(Cursor& cursor) {
    entries_.push_back(Entry{TermKey(*cursor.bytes), cursor.order, &cursor});
    for (size_t i = entries_.size() - 1; i > 0;) {
      const size_t parent = (i - 1) / 2;
      if (!Before(entries_[i], entries_[parent])) break;
      std::swap(entries_[i], entries_[parent]);
      i = parent;
    }
  }
  // The top cursor moved to a later term: it sinks to its place.
  void TopMoved() {
    entries_.front().key = TermKey(*entries_.front().cursor->bytes);
    SiftDown();
  }
  void Pop() {
    entries_.front() = entries_.back();
    entries_.pop_back();
    if (!entries_.empty()) SiftDown();
  }

 private:
  struct Entry {
    TermKey key;
    size_t order;  // the cursor's, kept here to spare a read of it
    Cursor* cursor;
  };

  static bool Before(const Entry& a, const Entry& b) {
    const int c = a.key.Compare(b.key);
    return c != 0 ? c < 0 : a.order < b.order;
  }
  void SiftDown() {
    const size_t n = entries_.size();
    for (size_t i = 0;;) {
      size_t smallest = i;
      const size_t left = 2 * i + 1;
      if (left < n && Before(entries_[left], entries_[smallest])) smallest = left;
      if (left + 1 < n && Before(entries_[left + 1], entries_[smallest])) smallest = left + 1;
      if (smallest == i) return;
      std::swap(entries_[i], entries_[smallest]);
      i = smallest;
    }
  }

  std::vector<Entry> entries_;
};

// The postings at `info` that the window takes from the source.
SegmentWordPosStreamReader& OpenPostings(Cursor& cursor, const TermInfo& info) {
  if (cursor.postings) {
    cursor.postings->Restart(info);
  } else {
    PostingsMergeSource& source = *cursor.source;
    cursor.postings =
        MakeRef<SegmentWordPosStreamReader>(source.prx, source.frq, info, cursor.filter, source.format,
                                            source.documentCount, nullptr);
  }
  return *cursor.postings;
}

// Copies the postings of one place that the window takes.
void CopyPostings(Cursor& cursor, const TermInfo& info, PostingsWriter& postings, int32_t payloadSize,
                  uint8_t* payload) {
  if (info.docFreq <= 0) return;
  PostingsMergeSource& source = *cursor.source;
  const MergeSourceWindow& window = *source.window;
  const int32_t sourcePayloadSize = source.format.payloadSize;
  const bool samePayloadSize = sourcePayloadSize == payloadSize;
  const size_t copied = static_cast<size_t>(std::min(sourcePayloadSize, payloadSize));
  SegmentWordPosStreamReader& reader = OpenPostings(cursor, info);
  while (!reader.end && reader.Doc() < window.limit) {
    const int32_t freq = reader.Freq();
    postings.AddPosting(window.NewNumber(reader.Doc()), freq);
    for (int32_t i = 0; i < freq; ++i) {
      if (i > 0) reader.NextPosition();
      const uint8_t* bytes = reader.Payload();
      if (!samePayloadSize) {
        // With no payload to keep the buffer may be empty (null).
        if (copied > 0) std::memcpy(payload, bytes, copied);
        bytes = payload;
      }
      postings.AddOccurrence(reader.Position(), reader.Sentence(), bytes);
    }
    reader.Next();
  }
}

// Copies the postings of several places of one source that became one term,
// merged by document, each document's occurrences in position order.
void CopyJoinedPostings(Cursor& cursor, PostingsWriter& postings, int32_t payloadSize) {
  struct Occurrence {
    int32_t document;
    int32_t position;
    int32_t sentence;
    size_t payload;
  };
  const MergeSourceWindow& window = *cursor.source->window;
  const size_t size = static_cast<size_t>(std::max(payloadSize, 0));
  const size_t copied = std::min(size, static_cast<size_t>(cursor.source->format.payloadSize));
  std::vector<Occurrence> occurrences;
  std::vector<uint8_t> payloads;
  for (const TermInfo& info : cursor.infos) {
    if (info.docFreq <= 0) continue;
    SegmentWordPosStreamReader& reader = OpenPostings(cursor, info);
    for (; !reader.end && reader.Doc() < window.limit; reader.Next()) {
      const int32_t document = window.NewNumber(reader.Doc());
      for (int32_t i = 0; i < reader.Freq(); ++i) {
        if (i > 0) reader.NextPosition();
        occurrences.push_back(Occurrence{document, reader.Position(), reader.Sentence(), payloads.size()});
        payloads.insert(payloads.end(), reader.Payload(), reader.Payload() + copied);
        payloads.resize(payloads.size() + size - copied, 0);
      }
    }
  }
  std::stable_sort(occurrences.begin(), occurrences.end(), [](const Occurrence& a, const Occurrence& b) {
    return a.document != b.document ? a.document < b.document : a.position < b.position;
  });
  for (size_t first = 0; first < occurrences.size();) {
    size_t last = first;
    while (last < occurrences.size() && occurrences[last].document == occurrences[first].document) ++last;
    postings.AddPosting(occurrences[first].document, static_cast<int32_t>(last - first));
    for (size_t k = first; k < last; ++k) {
      const Occurrence& occurrence = occurrences[k];
      postings.AddOccurrence(occurrence.position, occurrence.sentence, payloads.data() + occurrence.payload);
    }
    first = last;
  }
}

}  // namespace

int32_t TermIndexIntervalFor(int64_t largestTermCount) {
  if (largestTermCount > 100'000'000) return 2048;
  if (largestTermCount > 10'000'000) return 1024;
  return kDefaultTermIndexInterval;
}

std::vector<RemappedTerm> CollectParagraphTerms(SegmentWordStreamReader& terms) {
  std::vector<RemappedTerm> remapped;
  for (; !terms.end; terms.Next()) {
    const std::string& bytes = terms.WordBytes();
    if (!HasParagraph(bytes)) continue;
    RemappedTerm& term = remapped.emplace_back(RemappedTerm{std::string(), terms.Info()});
    for (size_t i = 0; i < bytes.size();) {
      if (bytes.compare(i, kParagraphBytes.size(), kParagraphBytes) == 0) {
        term.bytes.push_back('\n');
        i += kParagraphBytes.size();
      } else {
        term.bytes.push_back(bytes[i++]);
      }
    }
  }
  // Terms that become equal keep their dictionary order.
  std::stable_sort(remapped.begin(), remapped.end(),
                   [](const RemappedTerm& a, const RemappedTerm& b) { return a.bytes < b.bytes; });
  return remapped;
}

void MergePostings(Directory& directory, const WString& name, std::vector<PostingsMergeSource>& sources,
                   int32_t payloadSize, int32_t indexInterval) {
  std::vector<Cursor> cursors;
  cursors.reserve(sources.size());
  CursorHeap heap(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    cursors.push_back(Cursor{&sources[i], i, MakeRef<WindowFilter>(*sources[i].window)});
  }
  for (Cursor& cursor : cursors) {
    cursor.SkipParagraphTerms();
    if (cursor.Load()) heap.Push(cursor);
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
  while (!heap.Empty()) {
    termBytes = *heap.Top().bytes;
    const TermKey termKey(termBytes);
    postings.StartTerm();
    // Every cursor on this term, in source order; each moves on to a term
    // above it and sinks to its place in the heap.
    while (!heap.Empty() && heap.TopKey().Compare(termKey) == 0) {
      Cursor& cursor = heap.Top();
      if (cursor.infos.size() == 1) {
        CopyPostings(cursor, cursor.infos.front(), postings, payloadSize, payload.data());
      } else {
        CopyJoinedPostings(cursor, postings, payloadSize);
      }
      if (cursor.Advance(termBytes)) {
        heap.TopMoved();
      } else {
        heap.Pop();
      }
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
