/*
 * Keeps a purge marker whose whole state is whether an empty file exists. Set and Clear succeed
 * only once the folder is synced as well, because a crash could otherwise undo the file's creation
 * or deletion.
 */
#include "index/partition/PurgeMark.h"

#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

void PurgeMark::Set(Directory& folder) {
  const WString name(kName);
  // Closing the stream syncs the file; the folder sync makes its name
  // durable.
  folder.CreateOutput(name)->Close();
  // Without the delete, a Set that raised could still make the next opening purge the index.
  if (!folder.Sync()) {
    folder.DeleteFile(name);
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot make %ls durable", name));
  }
}

bool PurgeMark::IsSet(Directory& folder) { return folder.FileExists(WString(kName)); }

void PurgeMark::Clear(Directory& folder) {
  const WString name(kName);
  if (!folder.DeleteFile(name) || !folder.Sync()) {
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot delete %ls durably", name));
  }
}

}  // namespace Toveld
