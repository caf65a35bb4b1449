// FSFile: a `File` of the file system, and its memory-mapped views.
//
// An `FSFile` owns one `NativeFile` and knows its full path (the folder's
// path, ending with '/', followed by the name). Transfers name their offset,
// so threads may share one file. A view (`MappedFSFile`) keeps its file
// through a counted reference; it needs no descriptor once it is mapped.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

#include "runtime/File.h"
#include "runtime/NativeFile.h"

namespace Toveld {

class FSDirectory;

class FSFile : public File {
 public:
  // For modes 0 and 2 (an existing file) the directory must hold `name`,
  // otherwise raises 12 (name) before any handle is made. A failed open is
  // not reported here: each transfer tries again, and fails with 13 or 14
  // and the system's cause.
  FSFile(FSDirectory& directory, WString name, int32_t mode);
  // Closes the file; when delete-on-close is set, deletes its path, unless
  // the path has meanwhile been given to another file.
  ~FSFile() override;

  void SetDeleteOnClose(bool value) override;
  // Every error below ends with the system's cause (ServerRuntimeError::
  // FromSystem), or with why a transfer fell short.
  // Raise 13 / 14 (length, offset, full path) on failure or short transfer.
  void Read(void* buffer, uint32_t length, uint64_t offset) override;
  void Write(const void* buffer, uint32_t length, uint64_t offset) override;
  void Remove() override;
  // fsync; raises 14 (0, 0, full path) when the system reports failure.
  void Flush() override;
  // Raises 22 (full path) when the size cannot be read.
  uint64_t Length() override;
  // Raises 22 (full path) when the status cannot be read.
  time_t ModificationTime() override;
  // A `MappedFSFile`; raises 28 (full path) when the view cannot be made.
  Ref<MappedFile> Map(uint64_t offset, uint64_t length) override;
  // The descriptor goes back to the system while the file is idle; the
  // next transfer opens the file again (NativeFile).
  void ReleaseDescriptor() override;
  // Closes the handle at once; the object must not be read or written
  // afterwards (transfers then raise 13 or 14).
  virtual void Close();

  const WString& FullPath() const { return fullPath_; }
  NativeFile* Native() const { return native_.get(); }

 private:
  std::unique_ptr<NativeFile> native_;
  WString fullPath_;
  // Which file `deleteOnClose` refers to, recorded when it is set.
  bool identityKnown_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

// A view of an `FSFile`: it starts at the offset rounded down to a multiple
// of 65536 and spans the asked bytes plus that rounding; `Data` points at
// the asked offset. Writable when the file's mode is not 0.
class MappedFSFile : public MappedFile {
 public:
  static constexpr uint64_t kViewAlignment = 65536;

  // Raises 28 (the file's path and the cause) when the file is closed, the
  // range is empty or runs past the file's end, or the system refuses the
  // view.
  MappedFSFile(Ref<FSFile> file, uint64_t offset, uint64_t length);
  ~MappedFSFile() override;

  uint8_t* Data() const override { return data_; }

 private:
  Ref<FSFile> file_;
  uint8_t* data_ = nullptr;
  void* viewBase_ = nullptr;
  size_t viewLength_ = 0;
};

}  // namespace Toveld
