// File: random access to one stored file, and memory-mapped views of it.
//
// Every index, state and catalogue file is reached through a `File` made by
// a `Directory`: `FSFile` (a file of the file system), `RAMFile` (1 KB blocks
// in memory) or `CompoundFile` (a window inside another file). Reads and
// writes name their offset, so one file may be shared by threads through
// counted references. The virtual operations are small on purpose: a test
// double can wrap any `File` and override only what it needs (fail a write,
// drop unsynced data).
//
// Modes: 0 opened for reading (the file must exist), 1 created empty for
// writing, 2 an existing file opened for reading and writing.
#pragma once

#include <cstdint>
#include <ctime>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class MappedFile;

class File : public Referable<AtomicCounter> {
 public:
  enum Mode : int32_t { kRead = 0, kCreate = 1, kReadWrite = 2 };

  ~File() override = default;

  // When set, the file's storage is deleted when the object is destroyed.
  virtual void SetDeleteOnClose(bool value) { deleteOnClose = value; }
  // Fills the whole buffer from `offset`, or raises 13 (length, offset,
  // path) and leaves the buffer's contents undefined.
  virtual void Read(void* buffer, uint32_t length, uint64_t offset) = 0;
  // Writes the whole buffer at `offset`, or raises 14 (length, offset, path);
  // part of it may then have been written.
  virtual void Write(const void* buffer, uint32_t length, uint64_t offset) = 0;
  // Deletes the file's storage now.
  virtual void Remove() {}
  // Makes what was written durable (a file-system file raises 14 when the
  // system reports that it could not).
  virtual void Flush() {}
  virtual uint64_t Length() = 0;
  // Seconds since 1970.
  virtual time_t ModificationTime() = 0;
  virtual WString GetName() const { return name; }
  virtual void SetName(WString value) { name = std::move(value); }
  virtual int32_t GetMode() const { return mode; }
  // A view of `length` bytes from `offset`; see each kind for its failures.
  virtual Ref<MappedFile> Map(uint64_t offset, uint64_t length) = 0;
  // Gives back whatever the system holds open for the file while nothing
  // transfers (a file-system file's descriptor); the file stays usable and
  // takes it again at its next use. Other kinds hold nothing.
  virtual void ReleaseDescriptor() {}

 protected:
  File(WString name, int32_t mode) : name(std::move(name)), mode(mode) {}

  bool deleteOnClose = false;
  WString name;
  int32_t mode;
};

// A mapped region of a file; it keeps what it maps alive.
class MappedFile : public Referable<AtomicCounter> {
 public:
  ~MappedFile() override = default;
  // The first byte of the mapped region (writable when the view was made
  // for writing).
  virtual uint8_t* Data() const = 0;
};

}  // namespace Toveld
