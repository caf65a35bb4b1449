// RAMDirectory: a `Directory` whose files live in memory (a partition's new
// one-document segments, before they are merged to disk).
//
// The table maps each name to its `RAMFileData`. Open files and views hold
// their own references to the data, so deleting, overwriting or emptying a
// name while it is open only detaches it: the blocks go back to the pool
// when the last holder lets go. Open files keep the name they were opened
// with across renames. All operations take the table's lock.
#pragma once

#include <mutex>
#include <unordered_map>

#include "runtime/Directory.h"
#include "runtime/RAMFile.h"

namespace Toveld {

class RAMDirectory : public Directory {
 public:
  RAMDirectory() = default;

  // Every name, in table order; true.
  bool List(std::vector<WString>& names) override;
  bool FileExists(const WString& name) override;
  time_t FileModified(const WString& name) override;
  bool DeleteFile(const WString& name) override;
  bool DeleteAll() override;
  // True when `from` exists and `to` does not.
  bool RenameFile(const WString& from, const WString& to) override;
  // True when `from` exists; the data of `to`, if any, are released.
  bool ReplaceFile(const WString& from, const WString& to) override;
  // Nothing to make durable: true.
  bool Sync() override { return true; }
  uint64_t FileLength(const WString& name) override;
  // The whole file mapped (see MappedRAMFile); `readOnly` is ignored.
  Ref<MappedFile> OpenMappedFile(const WString& name, bool readOnly) override;
  Ref<File> OpenFile(const WString& name, bool forReading) override;

 private:
  // The data of `name`; raises 12 (name) when absent. REQUIRES: lock held.
  const Ref<RAMFileData>& FindLocked(const WString& name) const;

  std::unordered_map<WString, Ref<RAMFileData>, WideStringHash, std::equal_to<>> files_{100};
  mutable std::mutex filesMutex_;
};

}  // namespace Toveld
