#include "crawlers/base/CrawlerFile.h"

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

void ReplaceCrawlerFile(Directory& folder, const WString& name, const std::function<void(OutputStream&)>& write) {
  const WString temporary = name + u".new";
  try {
    Ref<OutputStream> out = folder.CreateOutput(temporary, 1024);
    write(*out);
    // Close makes the temporary's data durable.
    out->Close();
  } catch (...) {
    folder.DeleteFile(temporary);
    throw;
  }
  if (folder.ReplaceSyncedDurably(temporary, name)) return;
  // The rename failed (the old file is still in place) or the folder could
  // not be synced after it (the new file is in place but not yet durable).
  if (folder.FileExists(temporary)) folder.DeleteFile(temporary);
  throw ServerRuntimeError(kErrorReplaceFile, name);
}

}  // namespace Toveld
