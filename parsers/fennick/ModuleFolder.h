// ModuleFolder: the folder of the loaded file (a shared library or the
// program) that holds a given piece of code, so that a library can find
// the files that lie beside it whatever its own name and however long the
// path.
#pragma once

#include <string>

namespace Toveld {

// The folder of the file that holds `address`, as the loader knows it,
// ending with '/': everything up to and including the file name's last
// '/'. Empty when the loader knows no file for `address` or its name has
// no folder.
std::string ModuleFolderOf(const void* address);

}  // namespace Toveld
