// LibraryFileNames: the file names under which a library that a
// configuration or a specification calls "X.dll" is loaded.
//
// In turn: the name as written, then without its ".dll" ending (any case)
// followed by ".so", then that with "lib" before its file name.
// Backslashes in the name separate folders, as '/' does. The caller puts
// each behind an absolute folder: libraries are never looked up through the
// current directory or the system's search path.
#pragma once

#include <vector>

#include "runtime/Text.h"

namespace Toveld {

std::vector<WString> LibraryFileNames(WString dllName);

}  // namespace Toveld
