/*
 * Holds one topic's data: the id, level, parent and text are constant and read without the lock,
 * while the name and children change under it.
 */
#include "search/topics/TopicImpl.h"

#include <utility>

namespace Toveld {

TopicImpl::TopicImpl(int32_t id, int32_t parentId, WString name, int32_t level)
    : id_(id), level_(level), parentId_(parentId), name_(std::move(name)) {}

TopicImpl::TopicImpl(int32_t id, int32_t parentId, WString name, WString text)
    : id_(id), level_(kNoLevel), parentId_(parentId), text_(std::move(text)), name_(std::move(name)) {}

WString TopicImpl::GetName() {
  std::lock_guard guard(lock_);
  return name_;
}

void TopicImpl::SetName(const WString& name) {
  std::lock_guard guard(lock_);
  name_ = name;
}

bool TopicImpl::HasChildren() {
  std::lock_guard guard(lock_);
  return !children_.empty();
}

// Copies the references under the lock, so the caller can walk its list without holding it; a
// child added later does not appear there.
void TopicImpl::GetChildren(std::vector<Ref<Topic>>& children) {
  std::lock_guard guard(lock_);
  children.assign(children_.begin(), children_.end());
}

void TopicImpl::AddChild(Ref<TopicImpl> child) {
  std::lock_guard guard(lock_);
  children_.push_back(std::move(child));
}

}  // namespace Toveld
