// In-memory postings for tests and benchmarks.
//
// `MemoryPostings` is an immutable list of postings (documents in increasing
// order, each with its occurrences); `MemoryPosStream` walks one through a
// document filter as a segment postings reader does: it is made standing on
// its first accepted document (or ended), and SkipTo gallops through the list
// the way skip data would. Many streams may share one list; each stream
// belongs to one thread. `MemoryPostingsSource` opens such streams by term.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "index/PostingsSource.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

struct MemoryOccurrence {
  int position;
  int sentence = 1;
};

class MemoryPostings {
 public:
  // Appends a document with its occurrences (at least one, positions not
  // decreasing). REQUIRES: document above every document added before.
  void Add(int document, const std::vector<MemoryOccurrence>& occurrences);
  // The same with sentence 1 for every position.
  void Add(int document, std::initializer_list<int> positions);
  void AddPositions(int document, const std::vector<int>& positions);

  size_t Size() const { return documents_.size(); }
  int Document(size_t i) const { return documents_[i]; }
  // Occurrences of posting i: [Begin(i), Begin(i + 1)).
  size_t Begin(size_t i) const { return begins_[i]; }
  const MemoryOccurrence& Occurrence(size_t k) const { return occurrences_[k]; }

 private:
  std::vector<int> documents_;
  std::vector<size_t> begins_{0};
  std::vector<MemoryOccurrence> occurrences_;
};

// A postings stream over a MemoryPostings list. A null filter accepts every
// document.
class MemoryPosStream final : public WordPosStreamReader {
 public:
  MemoryPosStream(std::shared_ptr<const MemoryPostings> postings,
                  Ref<ISearchDocumentFilter> filter = nullptr);

  int Doc() override { return postings_->Document(index_); }
  int Freq() override { return static_cast<int>(postings_->Begin(index_ + 1) - postings_->Begin(index_)); }
  void Next() override;
  bool SkipTo(int target) override;

  int Position() override { return postings_->Occurrence(occurrence_).position; }
  int Sentence() override { return postings_->Occurrence(occurrence_).sentence; }
  bool NextPosition() override;
  const uint8_t* Payload() override;

 private:
  // Moves to posting `i`, or to the first accepted one after it.
  void Land(size_t i);

  std::shared_ptr<const MemoryPostings> postings_;
  Ref<ISearchDocumentFilter> filter_;
  size_t index_ = 0;
  size_t occurrence_ = 0;
};

// Makes a stream over a list, as a Ref to the position-level interface.
Ref<WordPosStreamReader> OpenStream(std::shared_ptr<const MemoryPostings> postings,
                                    Ref<ISearchDocumentFilter> filter = nullptr);

// A list of documents, each with the given positions (sentence 1).
std::shared_ptr<const MemoryPostings> MakePostings(
    std::initializer_list<std::pair<int, std::vector<int>>> documents);

// A postings source over a table of terms; a term it does not hold gives a
// stream that has ended.
class MemoryPostingsSource final : public IPostingsSource {
 public:
  void AddTerm(const WString& term, std::shared_ptr<const MemoryPostings> postings);

  Ref<WordFreqStreamReader> GetWordFreqStream(const WString& term,
                                              Ref<ISearchDocumentFilter> filter) override;
  Ref<WordPosStreamReader> GetWordPosStream(const WString& term,
                                            Ref<ISearchDocumentFilter> filter) override;

 private:
  std::map<WString, std::shared_ptr<const MemoryPostings>> terms_;
};

}  // namespace Toveld::Testing
