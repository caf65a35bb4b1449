/*
 * Keeps one thread_local counter, so a thread's entries never affect another thread's results.
 */
#include "platform/com/ComApartment.h"

namespace Toveld {
namespace {

thread_local uint32_t entries = 0;

}  // namespace

HRESULT CoInitializeEx(void*, uint32_t) { return entries++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (entries > 0) --entries;
}

}  // namespace Toveld
