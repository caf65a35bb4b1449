// Directory: a flat folder of named files, and the stream factories that
// every index, settings and state file goes through.
//
// `FSDirectory` is a folder of the file system, `RAMDirectory` keeps its
// files in memory. The virtual operations are the seam of the storage layer:
// each is small, and a wrapper (fault injection, tracing) overrides only what
// it needs; every non-virtual operation here is built on them.
//
// The base also keeps a table of files opened read-only by name
// (`OpenCachedFile`), from which compound files and segment files are taken.
// Deleting a name takes it out of the table at once, so a later file of that
// name is never served the old one; on disk, `FSDirectory::DeleteFile` only
// marks a cached file to go when its last reference does, and its holders
// keep reading their data until then.
//
// Directories are shared between threads: the table has its own lock, each
// kind guards its own state. Boolean operations report failure by their
// result and raise nothing.
#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/CompoundFileReader.h"
#include "runtime/CompoundFileWriter.h"
#include "runtime/File.h"
#include "runtime/Hash.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class Directory : public Referable<AtomicCounter> {
 public:
  Directory() = default;
  ~Directory() override = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // Appends the name of every entry; see each kind for its failures.
  virtual bool List(std::vector<WString>& names) = 0;
  virtual bool FileExists(const WString& name) = 0;
  // Seconds since 1970. Raises 12 (name) when the file is missing.
  virtual time_t FileModified(const WString& name) = 0;
  virtual bool DeleteFile(const WString& name) = 0;
  // Deletes every file (and, on disk, the folder itself).
  virtual bool DeleteAll() = 0;
  // Renames `from` to `to`; fails when `to` exists.
  virtual bool RenameFile(const WString& from, const WString& to) = 0;
  // Renames `from` over `to`, replacing it when it exists, in one step.
  virtual bool ReplaceFile(const WString& from, const WString& to) = 0;
  // Makes the folder's entries (creations, renames, deletions) durable.
  virtual bool Sync() = 0;
  // Raises 12 (name) when the file is missing.
  virtual uint64_t FileLength(const WString& name) = 0;
  // The whole file mapped; writable unless `readOnly` (memory files ignore
  // it). Raises 12 when the file is missing.
  virtual Ref<MappedFile> OpenMappedFile(const WString& name, bool readOnly) = 0;
  // `forReading`: an existing file (mode 0; 12 when missing); otherwise the
  // file created, or emptied, for writing (mode 1).
  virtual Ref<File> OpenFile(const WString& name, bool forReading) = 0;

  // The file's length; 0 when there is none, or it went while it was asked
  // for (a file replaced meanwhile).
  uint64_t FileLengthIfAny(const WString& name);

  // A new stream writing the name (created or emptied).
  Ref<OutputStream> CreateOutput(const WString& name, int32_t bufferSize = OutputStream::kBuiltInBufferSize);
  // A pooled stream reading the name; 12 when missing.
  Ref<InputStream> OpenInput(const WString& name, int32_t bufferSize = InputStream::kBuiltInBufferSize);

  // The shared read-only file of that name, opened on first request. Raises
  // 16 (name) when the table holds the name open for writing, 12 when the
  // file is missing.
  Ref<File> OpenCachedFile(const WString& name);
  // Removes the table's entry for `file` (only when it is this very file,
  // not a later one cached under the same name), then drops `file`.
  void ReleaseCachedFile(Ref<File> file);
  // Removes whatever file the table holds under `name`.
  void ReleaseCachedFileByName(const WString& name);
  // Every file of the table gives its descriptor back while it is idle
  // (File::ReleaseDescriptor): the folder then holds no open file but those
  // in use; each opens again at its next use.
  void ReleaseIdleDescriptors();

  // A writer of a new compound file of that name; the caller owns it.
  std::unique_ptr<CompoundFileWriter> CreateCompoundFile(const WString& name);
  // A reader of the compound file of that name, taken from the shared table.
  // Raises 12 when it is missing, 15 when its directory is cut short.
  Ref<CompoundFileReader> OpenCompoundFile(const WString& name);

  // Makes `tempName`, already written and closed, replace `name` so that a
  // crash leaves either the old or the new file: syncs the temporary's data,
  // renames it over `name` and syncs the folder. Returns false when the
  // rename or the folder sync fails (`name` is then the old or the new file
  // and `tempName` may remain). Raises 12 when `tempName` is missing, 14
  // when its data cannot be synced (nothing renamed then).
  [[nodiscard]] bool ReplaceDurably(const WString& tempName, const WString& name);
  // The same for a temporary whose data its writer has already made
  // durable (an OutputStream's Close syncs its file): renames it over
  // `name` and syncs the folder, without syncing its data a second time.
  [[nodiscard]] bool ReplaceSyncedDurably(const WString& tempName, const WString& name);
  // The same for a data file and the index over it, which must never be
  // found mismatched: both temporaries are synced, then the index is
  // deleted, the data renamed over, and the index renamed over, the folder
  // being synced after each step. A crash leaves the old pair, the new pair,
  // or data without index. Returns false when a step fails (the same states
  // hold; an index still cached by this directory counts as a failure to
  // delete it).
  [[nodiscard]] bool ReplacePairDurably(const WString& dataTempName, const WString& dataName,
                                        const WString& indexTempName, const WString& indexName);

 protected:
  // Takes `name` out of the table and returns its file (null when it is not
  // cached), for a deletion: the caller decides what becomes of the file.
  Ref<File> TakeCachedFile(const WString& name);

  // The shared read-only files, by name, guarded by `openFilesMutex_`.
  std::unordered_map<WString, Ref<File>, WideStringHash, std::equal_to<>> openFiles_{100};
  std::mutex openFilesMutex_;

 private:
  // Syncs the data of an existing file.
  void SyncFile(const WString& name);
};

}  // namespace Toveld
