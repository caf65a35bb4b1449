// ComApartment: entering and leaving COM on a thread. Every object of this
// system is free-threaded and needs nothing of the apartment, so these
// only count, per thread: the first CoInitializeEx of a thread answers
// S_OK, later ones S_FALSE; each CoUninitialize undoes one (one too many
// is ignored).
#pragma once

#include <cstdint>

#include "platform/HResult.h"

namespace Toveld {

inline constexpr uint32_t COINIT_MULTITHREADED = 0x0;

HRESULT CoInitializeEx(void* reserved, uint32_t model);
void CoUninitialize();

}  // namespace Toveld
