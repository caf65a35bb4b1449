// ClusterTable: the work tables of one result clustering: the words met
// near the best hits' passages, each with the tree of phrases that start
// with it, and the set of the words' written forms. IDocDataReader::
// CollectPhrases fills it hit by hit; the clustering reads it, marks
// excluded words (status) and tags written forms.
//
// Texts (key forms and written forms) are copied into a pool of blocks of
// kPoolBlockUnits units that lives as long as the table; the views and
// pointers the table hands out stay valid as long as it. Word entries and
// display-form entries never move once entered.
//
// Word entries are kept in the order they were entered, which is the order
// the clustering walks them. Used by one thread (the search's partition 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "index/ClusterLinkItem.h"
#include "runtime/Hash.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The status of a word entry when it is entered; the clustering marks
// words it leaves out with kClusterWordExcluded.
inline constexpr int32_t kClusterWordEntered = -1;
inline constexpr int32_t kClusterWordExcluded = -2;

// One distinct key form of the table.
struct ClusterWordEntry {
  // The pooled key form (0-terminated).
  const WChar* text = nullptr;
  // The hits whose gathered sentences hold the word.
  int32_t documentCount = 0;
  // The filler's mark of the hit that last counted (the caller's document
  // number).
  int32_t lastDocument = -1;
  int32_t status = kClusterWordEntered;
  // The word alone: the root of its phrase tree.
  Ref<ClusterLinkItem> root;
};

class ClusterTable {
 public:
  // Units per block of the text pool.
  static constexpr size_t kPoolBlockUnits = 1024;

  ClusterTable();
  ClusterTable(const ClusterTable&) = delete;
  ClusterTable& operator=(const ClusterTable&) = delete;

  // The entry of the key form `word` (compared exactly); when missing it is
  // entered with the key form pooled, count 0, last document -1, status
  // kClusterWordEntered and a new root item (no links, mask 0, no display
  // form).
  ClusterWordEntry& FindOrAddWord(WStringView word);
  // The entry of `text` in the display-form set (compared exactly); when
  // missing, the text is pooled and entered with tag 0.
  ClusterDisplayForm* PoolString(WStringView text);

  // The word entries, in the order they were entered.
  std::deque<ClusterWordEntry>& Words() { return words_; }
  const std::deque<ClusterWordEntry>& Words() const { return words_; }
  size_t DisplayFormCount() const { return displayForms_.size(); }
  // Blocks the text pool holds.
  size_t PoolBlockCount() const { return blocks_.size(); }

 private:
  // Key forms hash without case (CaseInsensitiveHash), written forms with
  // the plain fold; both compare exactly.
  struct KeyFormHash {
    size_t operator()(WStringView s) const { return CaseInsensitiveHash(s); }
  };
  struct WrittenFormHash {
    size_t operator()(WStringView s) const { return HashWideString(s); }
  };

  // Copies `text` and a 0 unit into the pool: into the last block when a
  // unit stays free behind them, into a new block otherwise.
  WStringView PoolText(WStringView text);

  // The pool first, so that it outlives every entry that points into it.
  std::vector<std::unique_ptr<WChar[]>> blocks_;
  // The free units of the last block, from `next_` on.
  WChar* next_ = nullptr;
  size_t freeUnits_ = 0;
  std::deque<ClusterWordEntry> words_;
  std::unordered_map<WStringView, ClusterWordEntry*, KeyFormHash> wordIndex_;
  std::unordered_map<WStringView, ClusterDisplayForm, WrittenFormHash> displayForms_;
};

}  // namespace Toveld
