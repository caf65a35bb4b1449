/*
 * Loads the collection list from its binary file and saves it back through a temporary file. Load
 * opens the file with Open, which may first move a leftover temporary into place, and Read decodes
 * every accepted version into the same Entry form. Save writes the newest layout to the temporary,
 * and Install then swaps it in. Load and Install share keepUnreadFile_: a failed read sets it, and
 * the next Install moves the unreadable file aside before replacing it.
 */
#include "collections/CollectionListFile.h"

#include <string>
#include <utility>

#include "collections/CollectionFolders.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/OutputStream.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

const WString kFile(CollectionListFile::kFileName);
const WString kTempFile(CollectionListFile::kTempFileName);
const WString kBadFile(CollectionListFile::kBadFileName);

using Location = CollectionListFile::Location;

WString ReadByteStringText(InputStream& in) {
  std::string bytes;
  in.ReadByteString(bytes);
  return DecodeUtf8Strict(bytes);
}

Location ReadLocation(InputStream& in) {
  const uint32_t kind = in.ReadVInt();
  // The range is checked before the cast, so a kind of 3 or more raises an error instead of
  // becoming a Location with no enumerator.
  if (kind > static_cast<uint32_t>(Location::kDefaultFolder)) throw ServerRuntimeError(kErrorReadFile, kFile);
  return static_cast<Location>(kind);
}

[[noreturn]] void ThrowCannotRename(const WString& from, const WString& to) {
  throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot rename the file %ls to %ls", from, to));
}

}  // namespace

CollectionListFile::CollectionListFile(Ref<Directory> workingDirectory, WString workingPath, WString defaultPath)
    : directory_(std::move(workingDirectory)),
      workingPath_(std::move(workingPath)),
      defaultPath_(std::move(defaultPath)) {}

CollectionListFile::Entry CollectionListFile::LocalEntry(const WString& name, const WString& folder, bool disabled,
                                                         uint32_t id) const {
  // With defaultPath_ "/c/" and name "a", the folder "/c/a/" gives kDefaultFolder. The folder text
  // stays empty there because Save does not write it for that kind.
  if (folder == defaultPath_ + name + u'/') return Entry{name, Location::kDefaultFolder, {}, disabled, id};
  return Entry{name, Location::kFolder, WithTrailingSeparator(folder), disabled, id};
}

CollectionListFile::List CollectionListFile::Load() {
  List list;
  try {
    Ref<InputStream> in = Open();
    if (in) Read(*in, list);
  } catch (const ServerRuntimeError& e) {
    // What was read before the fault is listed; the file itself is kept
    // aside before the next save replaces it.
    OutputToGeneralLog("Error reading %ls: %ls", kFile, e.message);
    keepUnreadFile_ = true;
  }
  return list;
}

Ref<InputStream> CollectionListFile::Open() {
  Directory& folder = *directory_;
  // The temporary is considered only when the list itself is missing; if both exist, the list
  // wins.
  if (!folder.FileExists(kFile)) {
    if (!folder.FileExists(kTempFile)) return nullptr;
    // A save that ended after the old list went: the new one is complete.
    if (!folder.ReplaceDurably(kTempFile, kFile) && !folder.FileExists(kFile)) return nullptr;
  }
  // Also reached when the replace reported failure but the list is there nonetheless.
  return folder.OpenInput(kFile, 1024);
}

void CollectionListFile::Read(InputStream& in, List& list) {
  const int32_t version = in.ReadInt();
  if (version < kVersion) throw ServerRuntimeError(kErrorReadFile, kFile);
  // A first Int of 3 is itself the count of three entries, while a negative one is a version with
  // the count following it.
  const uint32_t count = version >= 0 ? static_cast<uint32_t>(version) : in.ReadVInt();
  // A name and a disabled flag of four bytes at least.
  in.CheckCount(count, 5);
  const bool numbered = version >= -3;
  if (!numbered) list.nextId = in.ReadVInt();
  for (uint32_t i = 0; i < count; ++i) {
    // The entry joins the list only once all its fields are read, so a fault midway drops that
    // entry and keeps those before it.
    Entry entry;
    if (numbered) {
      if (version == -3) {
        ReadWideString(in, entry.name, true);
      } else {
        entry.name = ReadByteStringText(in);
        entry.folder = version >= 0 ? workingPath_ + entry.name : ReadByteStringText(in);
      }
      entry.disabled = in.ReadInt() == 1;
      // nextId starts at 0 here, so three entries get ids 0, 1 and 2 and leave nextId at 3.
      entry.id = list.nextId++;
    } else {
      const bool legacy = version >= -5;
      ReadWideString(in, entry.name, legacy);
      entry.location = ReadLocation(in);
      if (entry.location == Location::kDefaultFolder) {
        // Rebuilt from the current default path, so these entries follow that path if it changes
        // between runs.
        entry.folder = defaultPath_ + entry.name;
      } else {
        ReadWideString(in, entry.folder, legacy);
      }
      entry.disabled = in.ReadInt() == 1;
      entry.id = in.ReadVInt();
    }
    list.entries.push_back(std::move(entry));
  }
}

void CollectionListFile::Save(const List& list) {
  Directory& folder = *directory_;
  try {
    Ref<OutputStream> out = folder.CreateOutput(kTempFile, 1024);
    out->WriteInt(kVersion);
    out->WriteVInt(static_cast<uint32_t>(list.entries.size()));
    out->WriteVInt(list.nextId);
    for (const Entry& entry : list.entries) {
      out->WriteString(entry.name);
      out->WriteVInt(static_cast<uint32_t>(entry.location));
      // Read skips the folder for the same kind; the two conditions must stay matched or every
      // later field is misread.
      if (entry.location != Location::kDefaultFolder) out->WriteString(entry.folder);
      out->WriteInt(entry.disabled ? 1 : 0);
      out->WriteVInt(entry.id);
    }
    // Closing inside the try block means a failure here also deletes the temporary and leaves the
    // old list untouched.
    out->Close();
  } catch (...) {
    // A partial temporary must never be taken for the list by a later load.
    folder.DeleteFile(kTempFile);
    throw;
  }
  Install();
}

void CollectionListFile::Install() {
  Directory& folder = *directory_;
  if (keepUnreadFile_ && folder.FileExists(kFile)) {
    if (!folder.ReplaceFile(kFile, kBadFile)) {
      folder.DeleteFile(kTempFile);
      ThrowCannotRename(kFile, kBadFile);
    }
    OutputToGeneralLog("The list of collections that could not be read is kept as %ls", kBadFile);
  }
  // Cleared only after the move aside succeeded, so a failed move is tried again by the next save,
  // and later saves do not overwrite the kept file with a good list.
  keepUnreadFile_ = false;
  if (folder.ReplaceSyncedDurably(kTempFile, kFile)) return;
  // A failed replace with the temporary gone means the rename itself took place, so the error must
  // not claim that the old list is still in use.
  if (!folder.FileExists(kTempFile)) {
    throw ServerRuntimeError::WithText(
        kErrorWriteBytes, FormatWide(u"The file %ls is in place, but its folder could not be synced", kFile));
  }
  // With the old list still in place the temporary goes; without it (kept
  // aside just now) the temporary is the list, and the next load takes it.
  if (folder.FileExists(kFile)) folder.DeleteFile(kTempFile);
  ThrowCannotRename(kTempFile, kFile);
}

}  // namespace Toveld
