#include "index/DocumentFilter.h"

namespace Toveld {

Ref<ISearchDocumentFilter> DocumentFilter::ForPart(int32_t base, int32_t count) {
  for (const Part& part : parts_) {
    if (part.base == base && part.count == count) return part.filter;
  }
  Ref<IDocumentStates> states = index_->PartStates(base, count);
  // A shifting filter refers to this one, so it is not kept (the pair would
  // hold each other).
  if (!states) return ISearchDocumentFilter::ForPart(base, count);
  Ref<ISearchDocumentFilter> filter = MakeRef<DocumentFilter>(std::move(states), mask_);
  parts_.push_back({base, count, filter});
  return filter;
}

}  // namespace Toveld
