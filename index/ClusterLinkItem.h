// ClusterLinkItem: one node of a phrase tree of result clustering. The
// root item of a word stands for the word alone; each child continues its
// parent's phrase by one word. Items are filled by
// IDocDataReader::CollectPhrases into a ClusterTable and read by the
// clustering.
//
// Items come from one process-wide MemoryPool and go back to it when their
// last reference is dropped (plain count: the items of one table are used
// by one thread). Releasing an item releases its sibling chain and then its
// first child; a long sibling chain is released one item after the other,
// not by recursion. The texts an item points to live in its ClusterTable:
// an item kept past its table must not read them.
#pragma once

#include <cstdint>

#include "runtime/MemoryPool.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// One written form of the table's display-form set, and the tag the
// clustering marks it with (0 when entered).
struct ClusterDisplayForm {
  WStringView text;
  int32_t tag = 0;
};

class ClusterLinkItem {
 public:
  // A new item from the pool: the key form `word` (null for a root item),
  // its display form (null for none yet) and the document mask, without
  // links. Raises std::bad_alloc when the pool has no slot.
  static Ref<ClusterLinkItem> Make(const WChar* word, ClusterDisplayForm* displayForm, uint32_t documentMask);

  ClusterLinkItem(const ClusterLinkItem&) = delete;
  ClusterLinkItem& operator=(const ClusterLinkItem&) = delete;

  bool HasDisplayForm() const { return displayForm != nullptr; }
  // The child whose key form is `word` exactly; null when none is.
  ClusterLinkItem* FindChild(WStringView word) const;

  // The pooled key form of the word that continues the phrase; null for a
  // root item.
  const WChar* word;
  // The item's entry in the display-form set; null until it has one.
  ClusterDisplayForm* displayForm;
  // The first phrase that continues this one by one word, and the next
  // child of this item's parent.
  Ref<ClusterLinkItem> firstChild;
  Ref<ClusterLinkItem> nextSibling;
  // Bit i set when hit i holds the phrase.
  uint32_t documentMask;

 private:
  ClusterLinkItem(const WChar* word, ClusterDisplayForm* displayForm, uint32_t documentMask)
      : word(word), displayForm(displayForm), documentMask(documentMask) {}
  ~ClusterLinkItem();

  friend void RefAddReference(ClusterLinkItem* item) { ++item->refs_; }
  friend void RefDropReference(ClusterLinkItem* item);

  int32_t refs_ = 0;
};

// The pool of every ClusterLinkItem. It lives until the process ends.
MemoryPool<ClusterLinkItem, 1024>& ClusterLinkItemPool();

}  // namespace Toveld
