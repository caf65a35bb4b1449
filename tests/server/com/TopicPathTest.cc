/*
 * Checks that TopicPath gathers the topics from the root down to a given one, and refuses a tree
 * whose parent links do not lead to the root. GivenTopics supplies trees straight from id pairs,
 * so damaged ones can be made too.
 */
#include "server/com/TopicPath.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "runtime/Utf8.h"
#include "search/topics/TopicImpl.h"

namespace Toveld::Testing {
namespace {

// A tree given as (id, parent id) pairs, however damaged; a topic's name is
// "t<id>".
class GivenTopics final : public Topics {
 public:
  // The links are stored unchecked; if an id is given twice, the later pair replaces the earlier.
  explicit GivenTopics(std::vector<std::pair<int32_t, int32_t>> links) {
    for (const auto& [id, parent] : links) {
      topics_[id] = MakeRef<TopicImpl>(id, parent, u"t" + UTF8ToWide(std::to_string(id)));
    }
  }
  // Adding is refused with -1, so the tree stays as the constructor made it.
  int32_t AddTopic(int32_t, const WString&, int32_t) override { return -1; }
  int32_t AddTopicWithText(int32_t, const WString&, const WString&) override { return -1; }
  // An unknown id gives an empty reference, which is how a missing parent shows itself.
  Ref<Topic> FindTopic(int32_t id) override {
    const auto found = topics_.find(id);
    return found == topics_.end() ? Ref<Topic>() : Ref<Topic>(found->second.get());
  }
  void Reload() override {}

 private:
  std::map<int32_t, Ref<TopicImpl>> topics_;
};

TEST(TopicPathTest, TheChainRunsFromTheRootAndABrokenOrLoopingChainIsRefused) {
  // The root is topic 0, its own parent. Topic 5 is its own parent too but is refused, so a
  // self-link ends a chain only at 0. In the loop, 2 leads to 1 and 1 back to 2, so the walk has
  // to notice that it never arrives.
  const struct {
    const char* tree;
    std::vector<std::pair<int32_t, int32_t>> links;
    int32_t from;
    bool whole;
    std::vector<int32_t> ids;
  } cases[] = {
      {"two levels down", {{0, 0}, {1, 0}, {2, 1}}, 2, true, {0, 1, 2}},
      {"the root", {{0, 0}, {1, 0}}, 0, true, {0}},
      {"a parent missing", {{0, 0}, {1, 7}, {2, 1}}, 2, false, {}},
      {"a loop", {{0, 0}, {1, 2}, {2, 1}}, 2, false, {}},
      {"its own parent", {{0, 0}, {5, 5}}, 5, false, {}},
  };
  for (const auto& c : cases) {
    Ref<GivenTopics> topics = MakeRef<GivenTopics>(c.links);
    std::vector<TopicInformation> chain;
    ASSERT_EQ(TopicPath(*topics, topics->FindTopic(c.from), chain), c.whole) << c.tree;
    // After a refusal the contents of the chain are left unchecked.
    if (!c.whole) continue;
    std::vector<int32_t> ids;
    for (const TopicInformation& step : chain) {
      ids.push_back(step.topicId);
      EXPECT_EQ(step.name, u"t" + UTF8ToWide(std::to_string(step.topicId))) << c.tree;
    }
    EXPECT_EQ(ids, c.ids) << c.tree;
  }
}

}  // namespace
}  // namespace Toveld::Testing
