/*
 * Writes an archive in one pass, and reads one back either as a list of directory entries or as
 * the content of a single entry. Failures are reported through gtest, so the functions belong
 * inside a running test.
 */
#include "tests/support/ZipFiles.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace Toveld::Testing {

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  // A failed ASSERT returns from this function only, which therefore has to be void; the calling
  // test runs on unless it checks for the failure.
  ASSERT_NE(zip, nullptr) << path;
  for (const auto& [name, content] : entries) {
    // No file information is passed, so the entry's date fields are written as zero.
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::vector<ZipEntryInfo> ListZip(const std::string& path) {
  std::vector<ZipEntryInfo> entries;
  unzFile unzip = unzOpen64(path.c_str());
  EXPECT_NE(unzip, nullptr) << path;
  // EXPECT does not return, so a failed open needs its own exit, here with an empty list.
  if (unzip == nullptr) return entries;
  // The walk stops at the first status other than UNZ_OK, be it the end of the list or an error.
  for (int moved = unzGoToFirstFile(unzip); moved == UNZ_OK; moved = unzGoToNextFile(unzip)) {
    unz_file_info64 info{};
    char name[1024] = {};
    EXPECT_EQ(unzGetCurrentFileInfo64(unzip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
    ZipEntryInfo& entry = entries.emplace_back();
    entry.name.assign(name, info.size_filename);
    entry.dosDate = info.dosDate;
    entry.year = static_cast<int>(info.tmu_date.tm_year);
    // minizip counts months from 0, so March is 2, while its year is the full one.
    entry.month = static_cast<int>(info.tmu_date.tm_mon);
    entry.day = static_cast<int>(info.tmu_date.tm_mday);
    entry.hour = static_cast<int>(info.tmu_date.tm_hour);
    entry.minute = static_cast<int>(info.tmu_date.tm_min);
    entry.second = static_cast<int>(info.tmu_date.tm_sec);
    entry.size = info.uncompressed_size;
  }
  unzClose(unzip);
  return entries;
}

std::string ReadZipEntry(const std::string& path, const std::string& name) {
  std::string content;
  unzFile unzip = unzOpen64(path.c_str());
  EXPECT_NE(unzip, nullptr) << path;
  if (unzip == nullptr) return content;
  // The 1 asks for a case-sensitive match of the name.
  EXPECT_EQ(unzLocateFile(unzip, name.c_str(), 1), UNZ_OK) << name;
  EXPECT_EQ(unzOpenCurrentFile(unzip), UNZ_OK);
  char chunk[4096];
  // A read gives the number of bytes, 0 at the end and a negative value on an error; the last two
  // both end the loop.
  for (int read; (read = unzReadCurrentFile(unzip, chunk, sizeof chunk)) > 0;) content.append(chunk, read);
  // After a full read, closing also compares the checksum, so damaged content fails here.
  EXPECT_EQ(unzCloseCurrentFile(unzip), UNZ_OK);
  unzClose(unzip);
  return content;
}

}  // namespace Toveld::Testing
