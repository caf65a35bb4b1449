/*
 * Keeps a collection's topics in a map from id to topic, while each topic is also held in its
 * parent's child list. The public calls take lock_ themselves or through Add; Load and AddLoaded
 * rely on the caller's lock, since std::mutex cannot be taken twice by one thread. Reload swaps
 * the whole tree, so topics added at run time are lost unless topics.xml holds them.
 */
#include "search/topics/TopicsImpl.h"

#include <limits>
#include <utility>

#include "runtime/Log.h"

namespace Toveld {

TopicsImpl::TopicsImpl(Ref<Directory> folder) : folder_(std::move(folder)) {
  std::lock_guard guard(lock_);
  Load();
}

int32_t TopicsImpl::AddTopic(int32_t parentId, const WString& name, int32_t level) {
  return Add(parentId, name, level);
}

int32_t TopicsImpl::AddTopicWithText(int32_t parentId, const WString& name, const WString& text) {
  return Add(parentId, name, text);
}

template <typename Extra>
int32_t TopicsImpl::Add(int32_t parentId, const WString& name, const Extra& extra) {
  std::lock_guard guard(lock_);
  const auto parent = topics_.find(parentId);
  // nextId_ is the last id given out, so the limit is tested before the increment, which would
  // otherwise overflow. A refused call uses up no id.
  if (parent == topics_.end() || nextId_ == std::numeric_limits<int32_t>::max()) return -1;
  const int32_t id = ++nextId_;
  auto topic = MakeRef<TopicImpl>(id, parentId, name, extra);
  parent->second->AddChild(topic);
  topics_[id] = std::move(topic);
  return id;
}

Ref<Topic> TopicsImpl::FindTopic(int32_t id) {
  std::lock_guard guard(lock_);
  const auto found = topics_.find(id);
  return found == topics_.end() ? Ref<Topic>() : Ref<Topic>(found->second);
}

void TopicsImpl::Reload() {
  std::lock_guard guard(lock_);
  Load();
}

void TopicsImpl::Load() {
  topics_.clear();
  Ref<TopicImpl> root = MakeRef<TopicImpl>(0, 0, WString(u"Root"));
  topics_[0] = root;
  if (!folder_->FileExists(WString(TopicsFile::kFileName))) return;
  TopicsFile::Read(
      *folder_, [&](const WString& name) { root->SetName(name); },
      [&](const TopicsFile::Entry& entry) { AddLoaded(entry); });
}

void TopicsImpl::AddLoaded(const TopicsFile::Entry& entry) {
  if (entry.id == 0) {
    OutputToGeneralLog("Topic id 0 in topics.xml is the root topic and is skipped");
    return;
  }
  const auto parent = topics_.find(entry.parentId);
  if (parent == topics_.end()) {
    OutputToGeneralLog("Topic id %d has undefined parent %d", entry.id, entry.parentId);
    return;
  }
  auto topic = MakeRef<TopicImpl>(entry.id, entry.parentId, entry.name);
  // First, while the map still holds the parent: a topic may name the one it
  // replaces as its parent.
  parent->second->AddChild(topic);
  topics_[entry.id] = std::move(topic);
  // Only ever raised: a loaded id 70000 makes the next added topic 70001, while a loaded id 5
  // leaves it at 65537.
  if (entry.id > nextId_) nextId_ = entry.id;
}

}  // namespace Toveld
