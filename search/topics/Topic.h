// Topic: one topic of a collection's topic tree: its id, its parent's id,
// its name and its child topics, in the order they were added.
//
// Topics are shared by counted references (interlocked count): the tree,
// the fronts that walk it and the query compiler hold them, and a topic
// handed out stays valid after a reload has replaced the tree's content.
// Thread-safety: every operation may be called from any thread; the name
// and the children are read and changed under the topic's own lock.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class Topic : public Referable<AtomicCounter> {
 public:
  // The topic's id; the root of a tree has id 0.
  virtual int32_t GetId() = 0;
  virtual WString GetName() = 0;
  virtual void SetName(const WString& name) = 0;
  // The text given when the topic was added with one (Topics); empty
  // otherwise.
  virtual WString GetText() = 0;
  // The parent's id; the root is its own parent (0).
  virtual int32_t GetParentId() = 0;
  // Whether the topic was added with a level.
  virtual bool HasLevel() = 0;
  virtual bool HasChildren() = 0;
  // Replaces `children` by the topic's children, in the order they were
  // added.
  virtual void GetChildren(std::vector<Ref<Topic>>& children) = 0;
};

}  // namespace Toveld
