/*
 * Models a folder's durable state with two tables from names to shared nodes: the names now, and
 * the names at the last folder sync. A file sync replaces the bytes in a node, while a folder sync
 * copies the current table over the durable one. Restore rebuilds the folder from the durable
 * table.
 */
#include "tests/support/DurableImage.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Toveld::Testing {

struct DurableImage::Node {
  std::vector<uint8_t> bytes;
};

namespace {

std::vector<uint8_t> ReadAll(File& file) {
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Length()));
  for (size_t done = 0; done < bytes.size();) {
    // File::Read takes a 32-bit length, so large files go in pieces of at most 1 GiB: 2.5 GiB is
    // read as 1, 1 and 0.5.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, size_t{1} << 30));
    file.Read(bytes.data() + done, n, done);
    done += n;
  }
  return bytes;
}

}  // namespace

DurableImage::DurableImage(Directory& folder, std::shared_ptr<CrashClock> clock) : clock_(std::move(clock)) {
  std::vector<WString> names;
  folder.List(names);
  std::lock_guard lock(mutex_);
  for (const WString& name : names) AdoptLocked(folder, name);
}

DurableImage::NodeRef DurableImage::AdoptLocked(Directory& folder, const WString& name) {
  auto node = std::make_shared<Node>();
  node->bytes = ReadAll(*folder.OpenFile(name, true));
  names_[name] = node;
  durable_[name] = node;
  return node;
}

DurableImage::NodeRef DurableImage::Created(const WString& name) {
  std::lock_guard lock(mutex_);
  // An existing node is kept, so its last synced bytes survive the emptying until the next sync.
  NodeRef& node = names_[name];
  if (!node) node = std::make_shared<Node>();
  return node;
}

DurableImage::NodeRef DurableImage::Opened(Directory& folder, const WString& name) {
  std::lock_guard lock(mutex_);
  auto it = names_.find(name);
  return it != names_.end() ? it->second : AdoptLocked(folder, name);
}

void DurableImage::Renamed(const WString& from, const WString& to) {
  if (from == to) return;
  std::lock_guard lock(mutex_);
  auto it = names_.find(from);
  if (it == names_.end()) return;  // adopted under its new name when met
  NodeRef node = std::move(it->second);
  names_.erase(it);
  // This drops the replaced file from the current names only; durable_ still holds its node until
  // the next folder sync.
  names_[to] = std::move(node);
}

void DurableImage::Deleted(Directory& folder, const WString& name) {
  if (folder.FileExists(name)) return;
  std::lock_guard lock(mutex_);
  names_.erase(name);
}

void DurableImage::DeletedAll() {
  std::lock_guard lock(mutex_);
  names_.clear();
}

void DurableImage::FileSynced(const NodeRef& node, File& file) {
  std::vector<uint8_t> bytes = ReadAll(file);
  std::lock_guard lock(mutex_);
  // A refused sync leaves the older bytes in place, but is still counted.
  if (clock_->Tick()) node->bytes = std::move(bytes);
}

void DurableImage::FolderSynced(Directory& folder) {
  std::vector<WString> names;
  folder.List(names);
  std::lock_guard lock(mutex_);
  if (!clock_->Tick()) return;
  const std::unordered_set<WString, WideStringHash, std::equal_to<>> present(names.begin(), names.end());
  // Names that went without a deletion seen here (a file an FSDirectory
  // kept open until its release).
  std::erase_if(names_, [&](const auto& entry) { return present.count(entry.first) == 0; });
  for (const WString& name : names) {
    if (names_.count(name) == 0) AdoptLocked(folder, name);
  }
  // The copy shares its nodes with names_, so a later file sync updates the durable bytes without
  // another folder sync.
  durable_ = names_;
}

void DurableImage::Restore(Directory& folder) {
  std::lock_guard lock(mutex_);
  std::vector<WString> names;
  folder.List(names);
  for (const WString& name : names) folder.DeleteFile(name);
  for (const auto& [name, node] : durable_) {
    // Opened even when the node has no bytes, so a file that was never synced comes back empty.
    Ref<File> file = folder.OpenFile(name, false);
    for (size_t done = 0; done < node->bytes.size();) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(node->bytes.size() - done, size_t{1} << 30));
      file->Write(node->bytes.data() + done, n, done);
      done += n;
    }
  }
  names_ = durable_;
}

}  // namespace Toveld::Testing
