// TopicsImpl: the topic tree of a local collection, read from its folder's
// topics.xml when made and on Reload.
//
// Loading empties the map, puts a new root (id 0, named "Root" unless the
// file names it) under 0 and adds the file's topics in file order: a topic
// must come after its parent (else "Topic id %d has undefined parent %d" is
// logged and the topic skipped), a topic whose id is already in the map
// replaces it there (the one replaced stays its parent's child), and a file
// topic with id 0 is skipped with a line in the general log, since it would
// replace the root and orphan every topic loaded. A missing file leaves the
// root alone.
//
// Ids added at run time come after every id the tree has held: the next id
// starts at kFirstAddedId - 1, rises to each larger loaded id, and survives
// reloads.
//
// Thread-safety: the tree lock guards the map and the next id; loading holds
// it throughout, adding holds it and then the parent's lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/topics/TopicImpl.h"
#include "search/topics/Topics.h"
#include "search/topics/TopicsFile.h"

namespace Toveld {

class TopicsImpl final : public Topics {
 public:
  // The id the first topic added to a tree made from small ids gets.
  static constexpr int32_t kFirstAddedId = 65537;

  // Reads `folder`'s topics.xml (the folder is kept for reloads).
  explicit TopicsImpl(Ref<Directory> folder);

  int32_t AddTopic(int32_t parentId, const WString& name, int32_t level) override;
  int32_t AddTopicWithText(int32_t parentId, const WString& name, const WString& text) override;
  Ref<Topic> FindTopic(int32_t id) override;
  void Reload() override;

 private:
  // REQUIRES: lock_ held.
  void Load();
  void AddLoaded(const TopicsFile::Entry& entry);
  // Makes the topic with the next id under `parentId`; -1 when the parent is
  // unknown or the ids are used up.
  template <typename Extra>
  int32_t Add(int32_t parentId, const WString& name, const Extra& extra);

  const Ref<Directory> folder_;
  std::mutex lock_;
  std::map<int32_t, Ref<TopicImpl>> topics_;
  int32_t nextId_ = kFirstAddedId - 1;
};

}  // namespace Toveld
