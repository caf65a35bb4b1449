/*
 * Unpacks a zip archive into a folder in two passes over one minizip handle: the first checks
 * names and adds up declared sizes, the second extracts. The handle keeps the current entry as a
 * cursor, so MoveTo decides which entry CurrentEntry and the extraction see. Failures reported by
 * minizip are raised as ServerRuntimeError.
 */
#include "collections/packages/PackageReader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/File.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {

PackageReader::PackageReader(const WString& path, uint64_t maxPackageBytes)
    : path_(path), maxPackageBytes_(maxPackageBytes) {
  unzip_ = unzOpen64(NativePath(path).c_str());
  if (unzip_ == nullptr) throw ServerRuntimeError(kErrorOpenOrCreateFile, path);
  unz_global_info64 global{};
  const int read = unzGetGlobalInfo64(unzip_, &global);
  if (read != UNZ_OK) {
    // The destructor does not run for a constructor that throws, so the handle has to be closed
    // here.
    unzClose(unzip_);
    throw ServerRuntimeError(kErrorReadPackageInfo, read);
  }
  entryCount_ = global.number_entry;
}

PackageReader::~PackageReader() { unzClose(unzip_); }

void PackageReader::ExtractAll(Directory& folder) {
  // With a limit of 100 and entries declaring 60 and 50 bytes, the first leaves 40 and the second
  // is refused, before any file is created.
  uint64_t total = 0;
  for (uint64_t i = 0; i < entryCount_; ++i) {
    MoveTo(i == 0);
    const EntryInfo entry = CurrentEntry();
    // `total` never exceeds the limit, so the difference cannot wrap.
    if (entry.size > maxPackageBytes_ - total) {
      throw ServerRuntimeError::WithText(
          kErrorReadPackage,
          FormatWide(u"The package %ls would unpack to more than the %llu bytes it may take here; its entry %ls "
                     u"alone declares %llu bytes",
                     path_, maxPackageBytes_, entry.name, entry.size));
    }
    total += entry.size;
  }
  // Going to the first entry again rewinds the cursor, which the checking pass left on the last
  // entry.
  for (uint64_t i = 0; i < entryCount_; ++i) {
    MoveTo(i == 0);
    ExtractCurrentZipEntry(folder);
  }
}

void PackageReader::MoveTo(bool first) {
  const int moved = first ? unzGoToFirstFile(unzip_) : unzGoToNextFile(unzip_);
  if (moved != UNZ_OK) throw ServerRuntimeError(kErrorReadPackage, path_, moved);
}

PackageReader::EntryInfo PackageReader::CurrentEntry() {
  unz_file_info64 info{};
  // The extra zero byte keeps a name of exactly kMaxNameBytes terminated. A longer name is cut to
  // that length for the error text, then refused below by its full size.
  char name[kMaxNameBytes + 1] = {};
  const int read = unzGetCurrentFileInfo64(unzip_, &info, name, sizeof name, nullptr, 0, nullptr, 0);
  if (read != UNZ_OK) throw ServerRuntimeError(kErrorReadPackageInfo, read);
  EntryInfo entry;
  entry.name = DecodeUtf8Strict(std::string_view(name, std::min<uLong>(info.size_filename, kMaxNameBytes)));
  entry.size = info.uncompressed_size;
  if (info.size_filename > kMaxNameBytes || !IsPlainFileName(entry.name)) {
    throw ServerRuntimeError(kErrorOpenPackageEntry, entry.name, UNZ_BADZIPFILE);
  }
  return entry;
}

void PackageReader::ExtractCurrentZipEntry(Directory& folder) {
  // The name is checked again because this method is public and can be called without the checking
  // pass of ExtractAll.
  const EntryInfo entry = CurrentEntry();
  const int opened = unzOpenCurrentFile(unzip_);
  if (opened != UNZ_OK) throw ServerRuntimeError(kErrorOpenPackageEntry, entry.name, opened);
  try {
    CopyEntry(folder, entry);
  } catch (...) {
    // The result of this close is dropped so that the caller gets the error that stopped the copy.
    unzCloseCurrentFile(unzip_);
    throw;
  }
  // The checksum is checked here, once the declared size has been read.
  const int closed = unzCloseCurrentFile(unzip_);
  if (closed != UNZ_OK) throw ServerRuntimeError(kErrorReadPackage, entry.name, closed);
}

void PackageReader::CopyEntry(Directory& folder, const EntryInfo& entry) {
  Ref<File> file;
  try {
    file = folder.OpenFile(entry.name, false);
  } catch (const ServerRuntimeError&) {
    throw ServerRuntimeError(kErrorOpenOrCreateFile, entry.name);
  }
  std::vector<char> chunk(kChunkSize);
  uint64_t written = 0;
  for (;;) {
    const int read = unzReadCurrentFile(unzip_, chunk.data(), kChunkSize);
    if (read < 0) throw ServerRuntimeError(kErrorReadPackage, entry.name, read);
    if (read == 0) break;
    // The library stops at the declared size; a longer entry is refused
    // rather than trusted should it not.
    if (static_cast<uint64_t>(read) > entry.size - written) {
      throw ServerRuntimeError(kErrorReadPackage, entry.name, UNZ_BADZIPFILE);
    }
    try {
      file->Write(chunk.data(), static_cast<uint32_t>(read), written);
    } catch (const ServerRuntimeError&) {
      throw ServerRuntimeError(kErrorWriteFile, entry.name, errno);
    }
    written += static_cast<uint64_t>(read);
  }
  // An entry that ends early leaves the loop like a complete one, since both end with a read of 0;
  // this comparison tells them apart.
  if (written != entry.size) throw ServerRuntimeError(kErrorReadPackage, entry.name, UNZ_BADZIPFILE);
}

}  // namespace Toveld
