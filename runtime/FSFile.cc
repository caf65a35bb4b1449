/*
 * Carries out file operations by handing them to one NativeFile and turning its result into an
 * exception. A result of 0 is success, a positive one an errno value, any other a transfer that
 * fell short; once Close has dropped the NativeFile, transfers fail as if the system had answered
 * EBADF. Mapping goes through MappedFSFile, which holds the FSFile by counted reference, so the
 * file's destructor, with any deletion it does, waits for the last view.
 */
#include "runtime/FSFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

FSFile::FSFile(FSDirectory& directory, WString fileName, int32_t fileMode) : File(std::move(fileName), fileMode) {
  if (mode != kCreate && !directory.FileExists(name)) throw ServerRuntimeError(kErrorFileNotFound, name);
  fullPath_ = directory.GetPath() + name;
  native_ = std::make_unique<NativeFile>(NativePath(fullPath_), mode);
}

FSFile::~FSFile() {
  native_.reset();
  if (!deleteOnClose) return;
  const std::string path = NativePath(fullPath_);
  if (identityKnown_) {
    struct stat st;
    // After another file is renamed over the path, for example, it leads to a different inode, and
    // the file now there is left in place.
    if (::stat(path.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) return;
  }
  ::unlink(path.c_str());
}

void FSFile::SetDeleteOnClose(bool value) {
  File::SetDeleteOnClose(value);
  identityKnown_ = value && native_ && native_->Identity(device_, inode_);
}

namespace {

// Why a transfer moved fewer bytes than asked without a system error.
constexpr WStringView kReadPastTheEnd = u"the file ends before them";
constexpr WStringView kNothingWritten = u"the system took no more of them";

// The system's errno value behind `result` (0 for a short transfer).
int SystemErrorOf(int result) { return result > 0 ? result : 0; }

}  // namespace

void FSFile::Read(void* buffer, uint32_t length, uint64_t offset) {
  const int result = native_ ? native_->Read(buffer, length, offset) : EBADF;
  if (result != 0) {
    throw ServerRuntimeError::FromSystem(SystemErrorOf(result), kReadPastTheEnd, kErrorReadBytes, length, offset,
                                         fullPath_);
  }
}

void FSFile::Write(const void* buffer, uint32_t length, uint64_t offset) {
  const int result = native_ ? native_->Write(buffer, length, offset) : EBADF;
  if (result != 0) {
    throw ServerRuntimeError::FromSystem(SystemErrorOf(result), kNothingWritten, kErrorWriteBytes, length, offset,
                                         fullPath_);
  }
}

void FSFile::Remove() { ::unlink(NativePath(fullPath_).c_str()); }

void FSFile::Flush() {
  const int result = native_ ? native_->Flush() : EBADF;
  if (result != 0) {
    // Flush shares the message of a failed write, so zeros fill its length and offset.
    throw ServerRuntimeError::FromSystem(SystemErrorOf(result), {}, kErrorWriteBytes, uint32_t{0}, uint64_t{0},
                                         fullPath_);
  }
}

uint64_t FSFile::Length() {
  uint64_t size = 0;
  const int result = native_ ? native_->Size(size) : EBADF;
  if (result != 0) throw ServerRuntimeError::FromSystem(SystemErrorOf(result), {}, kErrorFileStatus, fullPath_);
  return size;
}

time_t FSFile::ModificationTime() {
  FileInfo info;
  if (GetFileInfo(fullPath_, info) != 0) throw ServerRuntimeError::FromSystem(errno, {}, kErrorFileStatus, fullPath_);
  return info.modificationTime;
}

Ref<MappedFile> FSFile::Map(uint64_t offset, uint64_t length) {
  return MakeRef<MappedFSFile>(Ref<FSFile>(this), offset, length);
}

void FSFile::ReleaseDescriptor() {
  if (native_) native_->ReleaseDescriptor();
}

void FSFile::Close() { native_.reset(); }

MappedFSFile::MappedFSFile(Ref<FSFile> file, uint64_t offset, uint64_t length) : file_(std::move(file)) {
  NativeFile* native = file_->Native();
  if (native == nullptr) throw ServerRuntimeError::FromSystem(EBADF, {}, kErrorMapView, file_->FullPath());
  uint64_t size = 0;
  if (const int result = native->Size(size); result != 0) {
    throw ServerRuntimeError::FromSystem(SystemErrorOf(result), {}, kErrorMapView, file_->FullPath());
  }
  // A view past the end would map pages that fault when touched.
  if (length == 0 || offset > size || length > size - offset) {
    // Comparing offset with size first keeps the unsigned `size - offset` from wrapping, and
    // subtracting avoids an overflow of `offset + length`.
    throw ServerRuntimeError::FromSystem(0, u"the view lies outside the file", kErrorMapView, file_->FullPath());
  }
  // The system maps only from page boundaries, so the start is rounded down. For offset 70000 and
  // length 100, base is 65536, the view spans 4564 bytes and `data_` points 4464 bytes into it.
  const uint64_t base = offset - offset % kViewAlignment;
  viewLength_ = static_cast<size_t>(length + (offset - base));
  int error = 0;
  viewBase_ = native->MapView(base, viewLength_, native->Mode() != File::kRead, error);
  // A constructor that throws skips the destructor, so munmap is not called with this null base.
  if (viewBase_ == nullptr) throw ServerRuntimeError::FromSystem(error, {}, kErrorMapView, file_->FullPath());
  data_ = static_cast<uint8_t*>(viewBase_) + (offset - base);
}

// Unmapping takes the rounded base and the full view length, not `data_`. `file_` is released only
// after this body, and that may destroy the file.
MappedFSFile::~MappedFSFile() { ::munmap(viewBase_, viewLength_); }

}  // namespace Toveld
