// GuidText: the registry's spelling of a GUID, as StringFromGUID2 writes it:
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits.
#pragma once

#include <string>

#include "platform/Guid.h"

namespace Toveld {

std::string StringFromGuid(const GUID& guid);

}  // namespace Toveld
