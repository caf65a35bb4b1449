/*
 * Walks a term enumerator through the run of terms that share a prefix and shows each one without
 * it. Construction and every advance finish with the same check, which drops the enumerator once
 * it has left the run.
 */
#include "index/terms/AttributeValueIterator.h"

#include <algorithm>

namespace Toveld {

AttributeValueIterator::AttributeValueIterator(Ref<WordStreamReader> terms, WString prefix, int32_t prefixLength)
    : terms_(std::move(terms)),
      prefix_(std::move(prefix)),
      prefixLength_(std::clamp<int32_t>(prefixLength, 0, static_cast<int32_t>(prefix_.size()))) {
  CheckInside();
}

void AttributeValueIterator::CheckInside() {
  if (!terms_) return;
  const size_t n = static_cast<size_t>(prefixLength_);
  if (terms_->end) {
    terms_ = nullptr;
    return;
  }
  const WString& word = terms_->GetWord();
  if (word.size() < n || !EqualsNoCase(WStringView(word).substr(0, n), WStringView(prefix_).substr(0, n)))
    terms_ = nullptr;
}

WString AttributeValueIterator::operator*() const {
  const WString& word = terms_->GetWord();
  // Keeps the start inside the word even if a copy sharing the enumerator has moved it to a
  // shorter term.
  return word.substr(std::min(word.size(), static_cast<size_t>(prefixLength_)));
}

AttributeValueIterator& AttributeValueIterator::operator++() {
  if (!terms_) return *this;
  terms_->Next();
  CheckInside();
  return *this;
}

bool operator==(const AttributeValueIterator& a, const AttributeValueIterator& b) {
  if (!a.terms_ || !b.terms_) return !a.terms_ && !b.terms_;
  return *a == *b;
}

}  // namespace Toveld
