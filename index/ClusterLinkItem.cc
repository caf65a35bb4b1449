#include "index/ClusterLinkItem.h"

#include <new>
#include <utility>

namespace Toveld {

MemoryPool<ClusterLinkItem, 1024>& ClusterLinkItemPool() {
  static auto* pool = new MemoryPool<ClusterLinkItem, 1024>;
  return *pool;
}

Ref<ClusterLinkItem> ClusterLinkItem::Make(const WChar* word, ClusterDisplayForm* displayForm,
                                           uint32_t documentMask) {
  void* slot = ClusterLinkItemPool().Allocate();
  if (slot == nullptr) throw std::bad_alloc();
  return Ref<ClusterLinkItem>(new (slot) ClusterLinkItem(word, displayForm, documentMask));
}

ClusterLinkItem* ClusterLinkItem::FindChild(WStringView key) const {
  for (ClusterLinkItem* child = firstChild.get(); child != nullptr; child = child->nextSibling.get()) {
    if (WStringView(child->word) == key) return child;
  }
  return nullptr;
}

ClusterLinkItem::~ClusterLinkItem() {
  // Each sibling this item alone holds is detached from the chain before it
  // goes, so that its own release finds no chain to follow.
  Ref<ClusterLinkItem> next = std::move(nextSibling);
  while (next && next->refs_ == 1) {
    Ref<ClusterLinkItem> after = std::move(next->nextSibling);
    next = std::move(after);
  }
}

void RefDropReference(ClusterLinkItem* item) {
  if (--item->refs_ == 0) {
    item->~ClusterLinkItem();
    ClusterLinkItemPool().Free(item);
  }
}

}  // namespace Toveld
