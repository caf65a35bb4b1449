// ErrorCodes: a named constant for each error code of the message
// catalogue, kError<Name> = code, made from runtime/ErrorMessages.def, the
// one list of codes, names and texts (the build writes the texts into
// "ErrorMsgs.dat"). kErrorCodeCount is the number of codes; they run from
// 0 to kErrorCodeCount - 1 with no gaps.
//
//   throw ServerRuntimeError(kErrorFileNotFound, name);
#pragma once

namespace Toveld {

#define TOVELD_ERROR_MESSAGE(code, name, text) inline constexpr int kError##name = code;
#include "runtime/ErrorMessages.def"
#undef TOVELD_ERROR_MESSAGE

inline constexpr int kErrorCodeCount = 0
#define TOVELD_ERROR_MESSAGE(code, name, text) +1
#include "runtime/ErrorMessages.def"
#undef TOVELD_ERROR_MESSAGE
    ;

}  // namespace Toveld
