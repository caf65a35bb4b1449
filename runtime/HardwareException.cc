/*
 * Records the fault in a dump first, while the caller's stack still stands, and only then leaves
 * by throwing the error.
 */
#include "runtime/HardwareException.h"

#include <string>

#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

void TranslateHardwareException(uint32_t exceptionCode, const HardwareExceptionInfo* info) {
  WriteMiniDump(info);
  std::string text = Format("Hardware Error: %x", exceptionCode);
  if (text.size() > 99) text.resize(99);
  throw ServerRuntimeError(-1, text);
}

}  // namespace Toveld
