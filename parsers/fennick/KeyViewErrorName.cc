/*
 * Maps an error code to its name by using the code as an index into a table.
 */
#include "parsers/fennick/KeyViewErrorName.h"

#include <iterator>

namespace Toveld {
namespace {

// The position is the code, so the order must be kept: entry 8 is "KVERR_PasswordProtected", and a
// name inserted in the middle would shift those after it.
constexpr const char* kNames[] = {
    "KVERR_Success",
    "KVERR_DLLNotFound",
    "KVERR_OutOfCore",
    "KVERR_processCancelled",
    "KVERR_badInputStream",
    "KVERR_badOutputType",
    "KVERR_General",
    "KVERR_FormatNotSupported",
    "KVERR_PasswordProtected",
    "KVERR_ADSNotFound",
    "KVERR_AutoDetFail",
    "KVERR_AutoDetNoFormat",
    "KVERR_ReaderInitError",
    "KVERR_NoReader",
    "KVERR_CreateOutputFileFailed",
    "KVERR_CreateTempFileFailed",
    "KVERR_ErrorWritingToOutputFile",
    "KVERR_CreateProcessFailed",
    "KVERR_WaitForChildFailed",
    "KVERR_ChildTimeOut",
    "KVERR_ArchiveFileNotFound",
    "KVERR_ArchiveFatalError",
};

}  // namespace

// Both ends are checked before indexing; with 22 names, 21 is the last valid code and 22 gets the
// fallback text.
const char* KeyViewErrorName(int32_t code) {
  if (code < 0 || code >= static_cast<int32_t>(std::size(kNames))) return "Unknwon";
  return kNames[code];
}

}  // namespace Toveld
