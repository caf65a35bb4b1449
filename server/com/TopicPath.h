// TopicPath: the chain of a topic tree from its root down to one topic, as
// the COM collection object hands it out with GetTopics.
//
// Fills `chain` with {name, id} of the root (id 0), then of each topic down
// to `topic` itself (one entry for the root itself), and returns true. A
// parent id the tree does not hold, or a chain that comes back to an id it
// has passed (a damaged tree), gives false and `chain` is left unspecified.
//
// Thread-safety: any thread; the tree guards itself.
#pragma once

#include <vector>

#include "index/TopicInformation.h"
#include "runtime/Ref.h"
#include "search/topics/Topic.h"
#include "search/topics/Topics.h"

namespace Toveld {

bool TopicPath(Topics& topics, Ref<Topic> topic, std::vector<TopicInformation>& chain);

}  // namespace Toveld
