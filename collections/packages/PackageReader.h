// PackageReader: an existing delta package, a zip archive read with
// minizip, whose entries are extracted into one folder.
//
// The entry names and sizes come from outside, so nothing is extracted
// before every entry has been checked: each name must be a plain file name
// (IsPlainFileName) of at most kMaxNameBytes bytes, so that no file is
// written outside the folder, and each entry's declared size, and all of
// them together, must stay within the reader's byte limit. An entry is then
// taken only up to its declared size and must match it and its checksum, so
// a package cannot unpack to more than it declares. Not shared between
// threads.
#pragma once

#include <cstdint>

#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld {

class PackageReader {
 public:
  // Chunks moved from an entry into its file.
  static constexpr uint32_t kChunkSize = 16384;
  // The longest entry name taken.
  static constexpr uint32_t kMaxNameBytes = 256;

  // Opens the package at `path`, which may unpack to `maxPackageBytes`, and
  // reads its global information. Raises 45 (path) when it cannot be opened
  // as an archive, 50 (zip error) when its information cannot be read.
  PackageReader(const WString& path, uint64_t maxPackageBytes);
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // Checks every entry, then extracts them in archive order into `folder`
  // (ExtractCurrentZipEntry). Raises, before anything is written: 50 (zip
  // error) when an entry's information cannot be read, 52 (name, zip error)
  // for a name that is not a plain file name or is too long, 51 (with a
  // text naming the package, the entry and the limit) when an entry's
  // declared size, or the sizes so far together, exceed the limit; 51
  // (package path, zip error) when the next entry cannot be reached; and
  // the errors of ExtractCurrentZipEntry. What was extracted before an
  // error stays.
  void ExtractAll(Directory& folder);
  // Writes the current entry to the file of its name in `folder`. Raises 50
  // (zip error) when its information cannot be read, 52 (name, zip error)
  // when it cannot be opened or its name is not a plain file name, 45 (name)
  // when the file cannot be created, 51 (name, zip error) when the entry
  // cannot be read, holds more or less than its declared size or fails its
  // checksum, 53 (name, system error) when the file cannot be written. The
  // entry is closed in every case.
  void ExtractCurrentZipEntry(Directory& folder);

 private:
  struct EntryInfo {
    WString name;
    uint64_t size = 0;
  };
  // The current entry's name and declared size, its name checked.
  EntryInfo CurrentEntry();
  // Moves to the first entry (`first`) or the next one.
  void MoveTo(bool first);
  // Copies the open current entry into `folder`.
  void CopyEntry(Directory& folder, const EntryInfo& entry);

  WString path_;
  uint64_t maxPackageBytes_;
  void* unzip_;
  uint64_t entryCount_ = 0;
};

}  // namespace Toveld
