/*
 * Climbs by parent id from the given topic to id 0, collecting entries leaf first, then reverses
 * them.
 */
#include "server/com/TopicPath.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace Toveld {

bool TopicPath(Topics& topics, Ref<Topic> topic, std::vector<TopicInformation>& chain) {
  chain.clear();
  std::set<int32_t> passed;
  while (topic) {
    const int32_t id = topic->GetId();
    // With parents 5 to 7 to 5, the second 5 is refused and the climb ends.
    if (!passed.insert(id).second) return false;
    chain.push_back({topic->GetName(), id, 0});
    if (id == 0) {
      std::reverse(chain.begin(), chain.end());
      return true;
    }
    topic = topics.FindTopic(topic->GetParentId());
  }
  return false;
}

}  // namespace Toveld
