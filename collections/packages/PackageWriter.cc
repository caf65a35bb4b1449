/*
 * Builds a zip archive from files on disk, storing each under its bare file name. AddFileToZip
 * opens an entry, streams the file through it in chunks and closes it before the next can begin.
 * The archive is kept only if Close succeeds: a non-null zip_ marks it as unfinished, and the
 * destructor then deletes the file.
 */
#include "collections/packages/PackageWriter.h"

#include <minizip/zip.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/FileSystem.h"
#include "runtime/NativeFile.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// The part of the path after its last separator.
WString FileNameOf(const WString& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == WString::npos ? path : path.substr(slash + 1);
}

// Opens the entry `name` with the package's zip parameters, dated with the
// file's DOS time; an entry without information gets the date 0.
int OpenEntry(zipFile zip, const std::string& name, const WString& filePath) {
  zip_fileinfo info{};
  uint32_t dosTime = 0;
  const bool dated = GetFileDosTime(filePath, dosTime);
  info.dosDate = dosTime;
  // The negative window size makes zlib write raw deflate data without its own header and trailer,
  // as zip entries require.
  return zipOpenNewFileInZip3(zip, name.c_str(), dated ? &info : nullptr, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0);
}

// Moves the whole file into the open entry.
void CopyFileIntoEntry(zipFile zip, const WString& filePath) {
  NativeFile file(NativePath(filePath), 0);
  if (file.OpenError() != 0) throw ServerRuntimeError::FromSystem(file.OpenError(), {}, kErrorOpenOrCreateFile, filePath);
  uint64_t size = 0;
  if (const int error = file.Size(size); error != 0) {
    // Only a positive result is passed on as a system error number; a negative one becomes 0.
    throw ServerRuntimeError::FromSystem(error > 0 ? error : 0, {}, kErrorReadFile, filePath);
  }
  std::vector<char> chunk(PackageWriter::kChunkSize);
  // The size is read once, so bytes appended to the file later are left out. An empty file skips
  // the loop and gives an empty entry.
  for (uint64_t offset = 0; offset < size;) {
    const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(chunk.size(), size - offset));
    if (const int error = file.Read(chunk.data(), length, offset); error != 0) {
      throw ServerRuntimeError::FromSystem(error > 0 ? error : 0, {}, kErrorReadFile, filePath);
    }
    if (zipWriteInFileInZip(zip, chunk.data(), length) != ZIP_OK) {
      throw ServerRuntimeError(kErrorWritePackageEntry, filePath);
    }
    offset += length;
  }
}

}  // namespace

bool GetFileDosTime(const WString& path, uint32_t& dosTime) {
  FileInfo info;
  if (GetFileInfo(path, info) != 0) return false;
  const time_t modified = info.modificationTime;
  std::tm local{};
  if (localtime_r(&modified, &local) == nullptr) return false;
  const int year = local.tm_year + 1900;
  // The DOS date stores the year in seven bits counted from 1980, so 2107 (1980 + 127) is the last
  // that fits.
  if (year < 1980 || year > 2107) return false;
  // For 15 March 2024, 13:45:30, the date is 44 << 9 | 3 << 5 | 15 = 22639 and the time 13 << 11 |
  // 45 << 5 | 15 = 28079. Seconds are halved to fit five bits, so odd ones round down.
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  dosTime = (date << 16) | time;
  return true;
}

PackageWriter::PackageWriter(const WString& path) : path_(path) {
  zip_ = zipOpen64(NativePath(path).c_str(), APPEND_STATUS_CREATE);
  if (zip_ == nullptr) throw ServerRuntimeError(kErrorOpenOrCreateFile, path);
}

PackageWriter::~PackageWriter() {
  if (zip_ == nullptr) return;
  zipClose(zip_, nullptr);
  RemoveFile(NativePath(path_));
}

void PackageWriter::AddFileToZip(const WString& filePath) {
  std::string name;
  AppendUtf8CodePoints(FileNameOf(filePath), name);
  const int opened = OpenEntry(zip_, name, filePath);
  if (opened != ZIP_OK) throw ServerRuntimeError(kErrorAddToPackage, filePath, opened);
  try {
    CopyFileIntoEntry(zip_, filePath);
  } catch (...) {
    // The entry is closed before the error goes on, so that the archive handle is not left with an
    // open entry.
    zipCloseFileInZip(zip_);
    throw;
  }
  if (zipCloseFileInZip(zip_) != ZIP_OK) throw ServerRuntimeError(kErrorWritePackageEntry, filePath);
}

void PackageWriter::Close() {
  const int closed = zipClose(zip_, nullptr);
  // zipClose frees the handle even when it fails, so it is cleared before the throw; otherwise the
  // destructor would close it twice.
  zip_ = nullptr;
  if (closed != ZIP_OK) {
    RemoveFile(NativePath(path_));
    throw ServerRuntimeError(kErrorWritePackageEntry, path_);
  }
}

}  // namespace Toveld
