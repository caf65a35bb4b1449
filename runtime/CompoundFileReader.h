// CompoundFileReader: opens a compound file (format in CompoundFileWriter.h)
// and hands out its sub-files as windows, streams and mappings.
//
// The directory is read once, at construction, and only read afterwards, so
// one reader may serve several threads; each window reads the shared
// container at explicit offsets.
#pragma once

#include <cstdint>
#include <map>

#include "runtime/File.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"

namespace Toveld {

class CompoundFileReader : public Referable<AtomicCounter> {
 public:
  // Reads the header and the directory of the container. Raises 15 when the
  // directory is cut short or names a window that runs past the container,
  // 13 when the container cannot be read. A name stored twice keeps its last
  // entry.
  explicit CompoundFileReader(Ref<File> file);

  bool FileExists(const WString& name) const { return entries_.count(name) != 0; }
  // A window over the sub-file. Each of these raises 12 ("Error opening
  // file:  %ls from compound file %ls", name, container name) for a name the
  // directory does not hold.
  Ref<File> OpenFile(const WString& name) const;
  // A pooled stream (1024-byte buffer) over the sub-file; it raises 15 at the
  // sub-file's end.
  Ref<InputStream> OpenInput(const WString& name) const;
  // The container mapped over the sub-file's bytes.
  Ref<MappedFile> MapFile(const WString& name) const;

 private:
  struct Entry {
    uint64_t offset;
    uint64_t length;
  };

  const Entry& Find(const WString& name) const;

  Ref<File> file_;
  std::map<WString, Entry> entries_;
};

}  // namespace Toveld
