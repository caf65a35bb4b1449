// KeyViewErrorName: the name of a KeyView error code, for messages.
#pragma once

#include <cstdint>

namespace Toveld {

// "KVERR_Success" for 0 up to "KVERR_ArchiveFatalError" for 21; "Unknwon"
// for any other code.
const char* KeyViewErrorName(int32_t code);

}  // namespace Toveld
