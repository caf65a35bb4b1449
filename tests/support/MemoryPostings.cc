/*
 * Stores postings in flat arrays and walks them with filtered streams. Add enforces the order that
 * the streams rely on: SkipTo searches by document number, and NextPosition takes the start of the
 * next posting as the end of the current one. A stream changes document only through Land, which
 * applies the filter and goes back to the first occurrence.
 */
#include "tests/support/MemoryPostings.h"

#include <stdexcept>

namespace Toveld::Testing {

void MemoryPostings::Add(int document, const std::vector<MemoryOccurrence>& occurrences) {
  // All checks come before the first push_back, so a rejected posting leaves the list as it was.
  if (occurrences.empty()) throw std::invalid_argument("a posting needs an occurrence");
  if (!documents_.empty() && document <= documents_.back()) {
    throw std::invalid_argument("documents must increase");
  }
  for (size_t k = 1; k < occurrences.size(); ++k) {
    if (occurrences[k].position < occurrences[k - 1].position) {
      throw std::invalid_argument("positions must not decrease");
    }
  }
  documents_.push_back(document);
  occurrences_.insert(occurrences_.end(), occurrences.begin(), occurrences.end());
  // begins_ starts with a 0 and so has one entry more than documents_. Documents with 2 and 3
  // occurrences give 0, 2, 5: posting 1 owns occurrences 2 to 4.
  begins_.push_back(occurrences_.size());
}

void MemoryPostings::Add(int document, std::initializer_list<int> positions) {
  AddPositions(document, std::vector<int>(positions));
}

void MemoryPostings::AddPositions(int document, const std::vector<int>& positions) {
  std::vector<MemoryOccurrence> occurrences;
  occurrences.reserve(positions.size());
  for (int p : positions) occurrences.push_back({p, 1});
  Add(document, occurrences);
}

MemoryPosStream::MemoryPosStream(std::shared_ptr<const MemoryPostings> postings,
                                 Ref<ISearchDocumentFilter> filter)
    : postings_(std::move(postings)), filter_(std::move(filter)) {
  Land(0);
}

void MemoryPosStream::Land(size_t i) {
  const size_t n = postings_->Size();
  while (i < n && filter_ && !filter_->Accept(postings_->Document(i))) ++i;
  // index_ is not moved at the end, and for an empty list it stays 0, where there is no posting;
  // so `end` must be tested before Doc or Freq.
  if (i >= n) {
    end = true;
    return;
  }
  index_ = i;
  occurrence_ = postings_->Begin(i);
}

void MemoryPosStream::Next() {
  if (!end) Land(index_ + 1);
}

bool MemoryPosStream::SkipTo(int target) {
  if (end) return false;
  // A target at or before the current document moves nothing, not even the occurrence.
  if (target <= Doc()) return true;
  // Gallop forward, then halve: the first posting at or past the target.
  const size_t n = postings_->Size();
  size_t low = index_;  // below the target
  size_t step = 1;
  size_t high = low + step;
  // With documents 1, 3, 5, 7, 9, 11, index 0 and target 8, low and high go 0 and 1, 1 and 3, 3
  // and 7. High is cut to 6, halving tries 4 (document 9), and Land starts there.
  while (high < n && postings_->Document(high) < target) {
    low = high;
    step *= 2;
    high = low + step;
  }
  if (high > n) high = n;
  while (high - low > 1) {
    size_t mid = low + (high - low) / 2;
    if (postings_->Document(mid) < target) {
      low = mid;
    } else {
      high = mid;
    }
  }
  // The filter may carry the stream further than `high`, or to the end, so the answer is read from
  // `end` afterwards.
  Land(high);
  return !end;
}

bool MemoryPosStream::NextPosition() {
  // begins_ has a closing entry, so this also holds for the last posting. On false the stream
  // stays on its last occurrence.
  if (occurrence_ + 1 >= postings_->Begin(index_ + 1)) return false;
  ++occurrence_;
  return true;
}

const uint8_t* MemoryPosStream::Payload() {
  static const uint8_t zeros[kMaxPayloadSize] = {};
  return zeros;
}

Ref<WordPosStreamReader> OpenStream(std::shared_ptr<const MemoryPostings> postings,
                                    Ref<ISearchDocumentFilter> filter) {
  return Ref<WordPosStreamReader>(new MemoryPosStream(std::move(postings), std::move(filter)));
}

std::shared_ptr<const MemoryPostings> MakePostings(
    std::initializer_list<std::pair<int, std::vector<int>>> documents) {
  auto postings = std::make_shared<MemoryPostings>();
  // The documents must be given in increasing order, or Add throws.
  for (const auto& [document, positions] : documents) postings->AddPositions(document, positions);
  return postings;
}

void MemoryPostingsSource::AddTerm(const WString& term,
                                   std::shared_ptr<const MemoryPostings> postings) {
  terms_[term] = std::move(postings);
}

Ref<WordFreqStreamReader> MemoryPostingsSource::GetWordFreqStream(
    const WString& term, Ref<ISearchDocumentFilter> filter) {
  return GetWordPosStream(term, std::move(filter));
}

Ref<WordPosStreamReader> MemoryPostingsSource::GetWordPosStream(
    const WString& term, Ref<ISearchDocumentFilter> filter) {
  auto it = terms_.find(term);
  if (it == terms_.end()) return Ref<WordPosStreamReader>(new WordPosEmptyStream());
  return OpenStream(it->second, std::move(filter));
}

}  // namespace Toveld::Testing
