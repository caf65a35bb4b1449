/*
 * Fills the error catalogue: built-in templates go in first, so they stand even when the file
 * cannot be opened, then one template per record until a zero length or a ServerRuntimeError ends
 * the loop.
 */
#include "runtime/ErrorMessagesFile.h"

#include <string>

#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {

void LoadErrorMessages(Directory& directory) {
  InsertBuiltInErrorTemplates();
  const WString name = u"ErrorMsgs.dat";
  try {
    Ref<InputStream> in = directory.OpenInput(name, 1024);
    // A damaged length must not make us allocate more than the file holds.
    const uint64_t fileLength = in->Length();
    std::string bytes;
    for (int32_t key = 2;; ++key) {
      const uint32_t length = in->ReadVInt();
      if (length == 0) break;
      // Without this test a damaged length near 4 GB would reach resize, and the handler below
      // does not catch a bad_alloc.
      if (length > fileLength) throw ServerRuntimeError(kErrorCorruptFile, name);
      bytes.resize(length);
      in->ReadBytes(bytes.data(), length);
      InsertErrorTemplate(key, UTF8ToWide(bytes));
    }
  } catch (const ServerRuntimeError&) {
    OutputToGeneralLog("Warning Error Messages File Not Found");
  }
}

}  // namespace Toveld
