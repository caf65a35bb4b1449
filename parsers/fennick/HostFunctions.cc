/*
 * Keeps five of the host's function pointers in process-wide atomics and calls through them.
 * StoreHostFunctions fills them one by one, so a reader running meanwhile may meet new and old
 * entries side by side. Each other function loads the one pointer it needs and does without it
 * when null.
 */
#include "parsers/fennick/HostFunctions.h"

#include <atomic>

namespace Toveld {
namespace {

std::atomic<CreateDocumentFunction> createDocument{nullptr};
std::atomic<CreateDocument2Function> createDocument2{nullptr};
std::atomic<OutputToLogFunction> outputToLog{nullptr};
std::atomic<OutputToGeneralLogFunction> outputToGeneralLog{nullptr};
std::atomic<GetTempDirectoryFunction> getTempDirectory{nullptr};

}  // namespace

void StoreHostFunctions(const HostCallbacks& callbacks) {
  createDocument.store(callbacks.CreateDocument);
  createDocument2.store(callbacks.CreateDocument2);
  outputToLog.store(callbacks.OutputToLog);
  outputToGeneralLog.store(callbacks.OutputToGeneralLog);
  getTempDirectory.store(callbacks.GetTempDirectory);
}

IDocument* CreateHostDocument() {
  // Loaded once, so the pointer tested is the pointer called, even if another store lands in
  // between.
  const CreateDocumentFunction create = createDocument.load();
  return create ? create() : nullptr;
}

WString HostTempDirectory() {
  const GetTempDirectoryFunction get = getTempDirectory.load();
  const WChar* folder = get ? get() : nullptr;
  // A missing function and a null folder both end here as an empty string.
  return folder ? WString(folder) : WString();
}

void HostLogV(int level, const char* format, const FormatArg* args, size_t count) {
  if (const OutputToLogFunction log = outputToLog.load()) log(level, format, args, count);
}

void HostGeneralLogV(const char* format, const FormatArg* args, size_t count) {
  if (const OutputToGeneralLogFunction log = outputToGeneralLog.load()) log(format, args, count);
}

}  // namespace Toveld
