// PackageWriter: a new delta package, a zip archive written with minizip.
//
// Each file added becomes one entry named by its bare file name (no
// folders), compressed with raw deflate (level -1, window bits -15, memory
// level 8, default strategy), with no password, extra field or comment, and
// dated with the file's last-write time as a local DOS date and time.
//
// A package that is not closed successfully is deleted when the object
// goes, so that a failed build leaves no broken package behind. Not shared
// between threads.
#pragma once

#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

// The DOS form of the local time of the file's last write: the date in the
// high 16 bits (years from 1980, month, day), the time in the low 16 bits
// (hours, minutes, seconds / 2). False when the time cannot be read or lies
// outside 1980 to 2107, the years the form holds.
bool GetFileDosTime(const WString& path, uint32_t& dosTime);

class PackageWriter {
 public:
  // Chunks moved from a file into its entry.
  static constexpr uint32_t kChunkSize = 16384;

  // Creates the package file at `path` (an existing file is replaced).
  // Raises 45 (path) when it cannot be created.
  explicit PackageWriter(const WString& path);
  ~PackageWriter();
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;

  // Adds the file at `filePath` as the entry named by its file name. Raises
  // 46 (path, zip error) when the entry cannot be opened, 45 (path) when the
  // file cannot be opened, 47 (path) when it cannot be read whole, 48 (path)
  // when the entry cannot be written; the entry is closed in every case.
  void AddFileToZip(const WString& filePath);
  // Writes the archive's directory and closes it. Raises 48 (the package
  // path) when that fails.
  void Close();

 private:
  WString path_;
  void* zip_;
};

}  // namespace Toveld
