// Sharing and freeing of query trees.
#include "search/query/QueryNode.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Toveld {
namespace {

Ref<QueryNode> Word(const char16_t* text) {
  Ref<QueryNode> node(new QueryNode(kQueryWord, 0));
  node->text = WString(text);
  return node;
}

TEST(QueryNode, ConstructorsKeepEmptyEntries) {
  Ref<QueryNode> one(new QueryNode(kQueryTypo, Word(u"a"), 2));
  ASSERT_EQ(one->children.size(), 1u);
  EXPECT_EQ(one->parameter, 2);
  EXPECT_EQ(one->children[0]->text, u"a");

  Ref<QueryNode> two(new QueryNode(kQueryAndNot, nullptr, Word(u"b"), 0));
  ASSERT_EQ(two->children.size(), 2u);
  EXPECT_FALSE(two->children[0]);
  EXPECT_EQ(two->children[1]->text, u"b");
}

// A chain 300,000 nodes deep is freed without recursion.
TEST(QueryNode, DeepTreeIsFreedWithoutExhaustingTheStack) {
  Ref<QueryNode> root = Word(u"leaf");
  for (int i = 0; i < 300000; ++i) {
    root = Ref<QueryNode>(new QueryNode(kQueryAndNot, std::move(root), nullptr, 0));
  }
  root = nullptr;
}

// Freeing a tree leaves a subtree that is still referenced elsewhere intact.
TEST(QueryNode, SharedSubtreeSurvivesItsParent) {
  Ref<QueryNode> shared(new QueryNode(kQueryOr, Word(u"a"), Word(u"b"), 0));
  {
    Ref<QueryNode> parent(new QueryNode(kQueryAnd, shared, Word(u"c"), 0));
    EXPECT_EQ(shared->ReferenceCount(), 2);
  }
  EXPECT_EQ(shared->ReferenceCount(), 1);
  ASSERT_EQ(shared->children.size(), 2u);
  EXPECT_EQ(shared->children[0]->text, u"a");
  EXPECT_EQ(shared->children[1]->text, u"b");
}

// The partition jobs of one search take references into the same tree at
// once; no count may be lost.
TEST(QueryNode, ThreadsShareOneTree) {
  Ref<QueryNode> root(new QueryNode(kQueryOr, 0));
  for (int i = 0; i < 64; ++i) root->children.push_back(Word(u"w"));

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([root] {
      std::vector<Ref<QueryNode>> held;
      for (int round = 0; round < 500; ++round) {
        for (const Ref<QueryNode>& child : root->children) held.push_back(child);
        held.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(root->ReferenceCount(), 1);
  for (const Ref<QueryNode>& child : root->children) EXPECT_EQ(child->ReferenceCount(), 1);
}

}  // namespace
}  // namespace Toveld
