/*
 * Climbs from a topic to its ancestors by looking up parent ids in the tree.
 */
#include "search/topics/TopicChain.h"

#include <set>
#include <utility>

#include "runtime/Log.h"

namespace Toveld {

std::vector<Ref<Topic>> TopicChain(Topics& tree, Ref<Topic> topic) {
  std::vector<Ref<Topic>> chain{std::move(topic)};
  std::set<int32_t> met{chain.back()->GetId()};
  // The root is its own parent, so without this stop it would be logged as a circle.
  while (chain.back()->GetId() != 0) {
    const int32_t parentId = chain.back()->GetParentId();
    Ref<Topic> parent = tree.FindTopic(parentId);
    if (!parent) break;
    // Parents running 5, 8, 5 give the chain 5, 8.
    if (!met.insert(parent->GetId()).second) {
      OutputToLog(1, "The parents of topic %d run in a circle at topic %d", chain.front()->GetId(), parentId);
      break;
    }
    chain.push_back(std::move(parent));
  }
  return chain;
}

}  // namespace Toveld
