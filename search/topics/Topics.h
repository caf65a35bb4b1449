// Topics: a collection's tree of categorization topics, read from the file
// "topics.xml" in the collection's folder (TopicsFile.h). The root has id 0.
// Topics added while the server runs live in memory only.
//
// The collection's search side owns the tree (CollectionSearch::GetTopics);
// the query compiler finds topics by id and the fronts walk it. Counted with
// an interlocked count. Thread-safety: every operation may be called from
// any thread; a reload never invalidates topics already handed out.
#pragma once

#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/topics/Topic.h"

namespace Toveld {

class Topics : public Referable<AtomicCounter> {
 public:
  // Adds a topic with a level under the topic `parentId` and returns its
  // new id (above every id the tree has had); -1, adding nothing, when the
  // tree has no such parent.
  virtual int32_t AddTopic(int32_t parentId, const WString& name, int32_t level) = 0;
  // The same for a topic without level that carries a text.
  virtual int32_t AddTopicWithText(int32_t parentId, const WString& name, const WString& text) = 0;
  // The topic with that id; empty when the tree has none.
  virtual Ref<Topic> FindTopic(int32_t id) = 0;
  // Reads the file again: the tree becomes the root and the file's topics;
  // topics added at run time are gone, their ids are not handed out again.
  virtual void Reload() = 0;
};

}  // namespace Toveld
