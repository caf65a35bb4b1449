// CompoundFileWriter: builds a compound file, a container of named sub-files
// (the segment document-data file ".ddi" is one).
//
// Format (offsets from the start of the container):
//   0   8 bytes  directory offset, unsigned 64-bit, least significant byte
//                first (unlike every other number of the index files)
//   8   ...      the sub-files' bytes back to back, in creation order
//   directory offset, to the end: the directory, in stream encodings:
//                VInt entry count, then per entry in ordinal order of name:
//                String name, VLong offset, VLong length.
//
// Example: sub-files "a" = 78 79 7A and "b" = 70 71 give
//   0D 00 00 00 00 00 00 00  78 79 7A 70 71  02  61 00 08 03  62 00 0B 02
//
// A writer is owned by its creator and used by one thread. It does not check
// that every sub-file was written in full.
#pragma once

#include <cstdint>
#include <map>

#include "runtime/File.h"
#include "runtime/OutputStream.h"

namespace Toveld {

class CompoundFileWriter {
 public:
  // Over a container file opened for writing.
  explicit CompoundFileWriter(Ref<File> file) : file_(std::move(file)) {}
  CompoundFileWriter(const CompoundFileWriter&) = delete;
  CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

  // A sub-file of known length: a stream over its window. The next sub-file
  // starts after it.
  Ref<OutputStream> CreateFile(const WString& name, uint64_t length);
  // A sub-file of unknown length, starting at the next free offset. Write it
  // completely, then call SetFileLength before creating the next one.
  Ref<OutputStream> CreateFile(const WString& name);
  // Stores the length of `name` (adding the entry when absent) and moves the
  // next free offset past it.
  void SetFileLength(const WString& name, uint64_t length);
  // Writes the directory and the header, and makes the container durable
  // with one sync, the sub-files' bytes with it (closing a sub-file's stream
  // syncs nothing). REQUIRES: every sub-file's stream flushed. Raises 14
  // when the container cannot be written or synced.
  void Close();

 private:
  struct Entry {
    uint64_t offset;
    uint64_t length;
  };

  Ref<File> file_;
  // Ordered by the ordinal order of the names' 16-bit units.
  std::map<WString, Entry> entries_;
  uint64_t nextOffset_ = 8;
};

}  // namespace Toveld
