// TopicImpl: the topic of a TopicsImpl tree. The tree makes it and appends
// it to its parent's children; see Topic for sharing and thread-safety.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/topics/Topic.h"

namespace Toveld {

class TopicImpl final : public Topic {
 public:
  // The level that says "no level given".
  static constexpr int32_t kNoLevel = -1;

  TopicImpl(int32_t id, int32_t parentId, WString name, int32_t level = kNoLevel);
  // A topic without level that carries a text.
  TopicImpl(int32_t id, int32_t parentId, WString name, WString text);

  int32_t GetId() override { return id_; }
  WString GetName() override;
  void SetName(const WString& name) override;
  WString GetText() override { return text_; }
  int32_t GetParentId() override { return parentId_; }
  bool HasLevel() override { return level_ != kNoLevel; }
  bool HasChildren() override;
  void GetChildren(std::vector<Ref<Topic>>& children) override;

  // Appends `child` to the children.
  void AddChild(Ref<TopicImpl> child);

 private:
  const int32_t id_;
  const int32_t level_;
  const int32_t parentId_;
  const WString text_;
  std::mutex lock_;  // guards name_ and children_
  WString name_;
  std::vector<Ref<TopicImpl>> children_;
};

}  // namespace Toveld
