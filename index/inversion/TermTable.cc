/*
 * Interns a term by joining prefix and text in a scratch buffer and copying it to a page only when
 * the lookup finds no equal term.
 */
#include "index/inversion/TermTable.h"

#include <algorithm>

namespace Toveld {

TermTable::Interned TermTable::Intern(WStringView prefix, WStringView text) {
  const size_t prefixLength = std::min<size_t>(prefix.size(), kMaxTermLength);
  const size_t textLength = std::min<size_t>(text.size(), kMaxTermLength - prefixLength);
  std::copy_n(prefix.data(), prefixLength, scratch_);
  std::copy_n(text.data(), textLength, scratch_ + prefixLength);
  const WStringView term(scratch_, prefixLength + textLength);
  if (auto found = ids_.find(term); found != ids_.end()) return Interned{found->first, found->second};

  const int32_t units = static_cast<int32_t>(term.size()) + 1;
  // A term never spans pages: with 10 units free, a 10-unit term needs 11 and opens a new page.
  if (units > pageFree_) {
    pages_.push_back(std::make_unique<WChar[]>(kPageUnits));
    pageFree_ = kPageUnits;
  }
  WChar* place = pages_.back().get() + (kPageUnits - pageFree_);
  pageFree_ -= units;
  std::copy_n(term.data(), term.size(), place);
  place[term.size()] = 0;
  const Interned stored{WStringView(place, term.size()), static_cast<uint32_t>(byId_.size())};
  // The key must view the page copy, since the next call overwrites scratch_.
  ids_.emplace(stored.text, stored.id);
  byId_.push_back(stored.text);
  return stored;
}

}  // namespace Toveld
