#include "collections/ClosableFolders.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

// The operations under way on the folders, and whether they are closed.
struct ClosableFolders::Gate {
  explicit Gate(WString name) : collectionName(std::move(name)) {}

  // False once closed; otherwise one more operation is under way.
  bool Enter() {
    std::lock_guard guard(mutex);
    if (closed) return false;
    ++operations;
    return true;
  }
  WString Name() {
    std::lock_guard guard(mutex);
    return collectionName;
  }
  void Leave() {
    std::lock_guard guard(mutex);
    if (--operations == 0) idle.notify_all();
  }

  std::mutex mutex;
  WString collectionName;  // guarded by mutex
  std::condition_variable idle;
  bool closed = false;     // guarded by mutex
  int32_t operations = 0;  // guarded by mutex
};

// A folder of the file system while the gate is open.
class ClosableFolders::Folder final : public FSDirectory {
 public:
  Folder(const WString& path, bool createEmpty, std::shared_ptr<Gate> gate)
      : FSDirectory(path, createEmpty), gate_(std::move(gate)) {}

  bool List(std::vector<WString>& names) override {
    return Raising<bool>([&] { return FSDirectory::List(names); });
  }
  bool FileExists(const WString& name) override {
    return Answering([&] { return FSDirectory::FileExists(name); });
  }
  time_t FileModified(const WString& name) override {
    return Raising<time_t>([&] { return FSDirectory::FileModified(name); });
  }
  bool DeleteFile(const WString& name) override {
    return Answering([&] { return FSDirectory::DeleteFile(name); });
  }
  bool DeleteAll() override {
    return Answering([&] { return FSDirectory::DeleteAll(); });
  }
  bool RenameFile(const WString& from, const WString& to) override {
    return Answering([&] { return FSDirectory::RenameFile(from, to); });
  }
  bool ReplaceFile(const WString& from, const WString& to) override {
    return Answering([&] { return FSDirectory::ReplaceFile(from, to); });
  }
  bool Sync() override {
    return Answering([&] { return FSDirectory::Sync(); });
  }
  uint64_t FileLength(const WString& name) override {
    return Raising<uint64_t>([&] { return FSDirectory::FileLength(name); });
  }
  Ref<MappedFile> OpenMappedFile(const WString& name, bool readOnly) override {
    return Raising<Ref<MappedFile>>([&] { return FSDirectory::OpenMappedFile(name, readOnly); });
  }
  Ref<File> OpenFile(const WString& name, bool forReading) override {
    return Raising<Ref<File>>([&] { return FSDirectory::OpenFile(name, forReading); });
  }

  // The folder's files, past the closed gate; the folder itself stays.
  void DeleteFilesClosed() { FSDirectory::DeleteFiles(); }
  // The folder's files and the folder itself, past the closed gate.
  bool DeleteAllClosed() { return FSDirectory::DeleteAll(); }

 private:
  struct Operating {
    Gate& gate;
    ~Operating() { gate.Leave(); }
  };

  // The operation while the gate is open; 84 once it is closed. (An
  // operation may call another of the folder's: the inner one is refused
  // when the close came between them.)
  template <typename Result, typename Operation>
  Result Raising(Operation operation) {
    if (!gate_->Enter()) throw ServerRuntimeError(kErrorCollectionDeleted, gate_->Name());
    const Operating operating{*gate_};
    return operation();
  }
  // The operation while the gate is open; false once it is closed.
  template <typename Operation>
  bool Answering(Operation operation) {
    if (!gate_->Enter()) return false;
    const Operating operating{*gate_};
    return operation();
  }

  const std::shared_ptr<Gate> gate_;
};

ClosableFolders::ClosableFolders(WString collectionName) : gate_(std::make_shared<Gate>(std::move(collectionName))) {}

ClosableFolders::~ClosableFolders() = default;

Ref<Directory> ClosableFolders::Open(const WString& path, bool createEmpty) {
  std::lock_guard guard(gate_->mutex);
  if (gate_->closed) throw ServerRuntimeError(kErrorCollectionDeleted, gate_->collectionName);
  return MakeRef<Folder>(path, createEmpty, gate_);
}

void ClosableFolders::Rename(const WString& collectionName) {
  std::lock_guard guard(gate_->mutex);
  gate_->collectionName = collectionName;
}

bool ClosableFolders::CloseAndDelete(Directory& folder, std::vector<WString> others) {
  std::unique_lock guard(gate_->mutex);
  gate_->closed = true;
  gate_->idle.wait(guard, [this] { return gate_->operations == 0; });
  auto* own = dynamic_cast<Folder*>(&folder);
  if (own == nullptr) return false;
  own->DeleteFilesClosed();
  std::sort(others.begin(), others.end(), [](const WString& a, const WString& b) { return a.size() > b.size(); });
  for (const WString& other : others) {
    FileInfo info;
    if (GetFileInfo(other, info) != 0 || info.mode != FileInfo::kFolder) continue;
    FSDirectory(other, false).DeleteAll();
  }
  return own->DeleteAllClosed();
}

}  // namespace Toveld
