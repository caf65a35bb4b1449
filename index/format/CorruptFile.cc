/*
 * Raises the shared damaged-file error, carrying the given file name.
 */
#include "index/format/CorruptFile.h"

#include "runtime/ServerRuntimeError.h"

namespace Toveld {

void ThrowCorruptFile(const WString& fileName) { throw ServerRuntimeError(kErrorCorruptFile, fileName); }

}  // namespace Toveld
