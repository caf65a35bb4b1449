// ZipFiles: small zip archives for package tests, written and listed with
// minizip as they are, whatever names they hold.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Toveld::Testing {

// A stored entry: its name as bytes, its content.
using ZipEntry = std::pair<std::string, std::string>;

// Writes the entries, in order and deflated, to a new archive at `path`.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// One entry as the archive's directory describes it.
struct ZipEntryInfo {
  std::string name;
  unsigned long dosDate = 0;
  // The broken-down date the library reads from it.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  unsigned long long size = 0;
};
// The entries of the archive at `path`, in archive order; fails the test
// when it cannot be read.
std::vector<ZipEntryInfo> ListZip(const std::string& path);
// The content of the entry `name`.
std::string ReadZipEntry(const std::string& path, const std::string& name);

}  // namespace Toveld::Testing
