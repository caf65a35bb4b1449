// The clustering work tables: pooled texts, entries that keep their place,
// and phrase items that go back to their pool however long their chains.
#include "index/ClusterTable.h"

#include <gtest/gtest.h>

#include <string>

namespace Toveld {
namespace {

TEST(ClusterTable, EntersEachFormOnceAndPoolsItsText) {
  const int32_t inUse = ClusterLinkItemPool().InUse();
  {
    ClusterTable table;
    ClusterWordEntry& fox = table.FindOrAddWord(u"fox");
    EXPECT_EQ(WStringView(fox.text), u"fox");
    EXPECT_EQ(fox.documentCount, 0);
    EXPECT_EQ(fox.lastDocument, -1);
    EXPECT_EQ(fox.status, kClusterWordEntered);
    ASSERT_TRUE(fox.root);
    EXPECT_EQ(fox.root->word, nullptr);
    EXPECT_FALSE(fox.root->HasDisplayForm());
    EXPECT_EQ(fox.root->documentMask, 0u);
    // Compared exactly, though hashed without case.
    EXPECT_EQ(&table.FindOrAddWord(u"fox"), &fox);
    EXPECT_NE(&table.FindOrAddWord(u"Fox"), &fox);
    EXPECT_EQ(table.Words().size(), 2u);

    ClusterDisplayForm* written = table.PoolString(u"Fox");
    EXPECT_EQ(written->text, u"Fox");
    EXPECT_EQ(written->tag, 0);
    written->tag = 7;
    EXPECT_EQ(table.PoolString(u"Fox")->tag, 7);
    EXPECT_EQ(table.DisplayFormCount(), 1u);
    EXPECT_EQ(ClusterLinkItemPool().InUse(), inUse + 2);
  }
  EXPECT_EQ(ClusterLinkItemPool().InUse(), inUse);
}

TEST(ClusterTable, ATextGoesIntoTheLastBlockOnlyWithAUnitFreeBehindIt) {
  ClusterTable table;
  table.PoolString(u"a");  // 2 units: 1022 left
  const WString fits(1020, u'x');
  const WStringView pooled = table.PoolString(fits)->text;  // 1021 units: 1 left
  EXPECT_EQ(table.PoolBlockCount(), 1u);
  table.PoolString(u"");  // its 0 would leave nothing free
  EXPECT_EQ(table.PoolBlockCount(), 2u);
  const WString huge(3000, u'y');
  EXPECT_EQ(table.PoolString(huge)->text, huge);
  EXPECT_EQ(table.PoolBlockCount(), 3u);
  EXPECT_EQ(pooled, fits);
  EXPECT_EQ(pooled.data()[pooled.size()], 0);
}

TEST(ClusterLinkItem, ALongSiblingChainGoesBackToThePool) {
  const int32_t inUse = ClusterLinkItemPool().InUse();
  {
    Ref<ClusterLinkItem> root = ClusterLinkItem::Make(nullptr, nullptr, 0);
    static const WChar kWord[] = u"w";
    for (int i = 0; i < 200000; ++i) {
      Ref<ClusterLinkItem> child = ClusterLinkItem::Make(kWord, nullptr, 1);
      child->firstChild = ClusterLinkItem::Make(kWord, nullptr, 1);
      child->nextSibling = std::move(root->firstChild);
      root->firstChild = std::move(child);
    }
    // A sibling still held elsewhere stays, with the rest of its chain.
    Ref<ClusterLinkItem> held = root->firstChild->nextSibling;
    root = nullptr;
    EXPECT_EQ(ClusterLinkItemPool().InUse(), inUse + 2 * 199999);
    EXPECT_TRUE(held->firstChild);
  }
  EXPECT_EQ(ClusterLinkItemPool().InUse(), inUse);
}

}  // namespace
}  // namespace Toveld
