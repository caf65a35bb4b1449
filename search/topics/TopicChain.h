// TopicChain: a topic and its ancestors, from the topic up to the top of its
// chain, as topic restrictions search them and the fronts show them.
//
// The walk follows parent ids until it reaches the topic with id 0 (the
// root), a parent the tree does not hold, or a topic it has met before: a
// topics.xml that redefines a topic under one of its own descendants makes
// the parents run in a circle. The circle is cut before the repeated topic
// and logged once per walk at level 1 into the thread's log.
//
// Thread-safety: as the tree's FindTopic; the chain holds its own
// references.
#pragma once

#include <vector>

#include "runtime/Ref.h"
#include "search/topics/Topic.h"
#include "search/topics/Topics.h"

namespace Toveld {

// The chain of `topic` in `tree`: `topic` first, the top of the chain last.
// REQUIRES: topic not null.
std::vector<Ref<Topic>> TopicChain(Topics& tree, Ref<Topic> topic);

}  // namespace Toveld
