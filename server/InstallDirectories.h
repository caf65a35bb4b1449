// InstallDirectories: the two folders of the installed tree that the Java
// host builds its options from.
//
// The program folder is the program file's path up to its last '/'; the
// root folder is the program folder up to its last '/' (the program folder
// itself when it has no further '/'). With the program at /opt/t/bin/toveld
// they are /opt/t/bin and /opt/t. Neither ends with '/'.
#pragma once

#include <string>
#include <string_view>

namespace Toveld {

// The folders of the running program (/proc/self/exe). Both stay unchanged
// when the path has no '/'.
void GetInstallDirectories(std::string& root, std::string& program);

// The same for a program file at `programPath`.
void InstallDirectoriesOf(std::string_view programPath, std::string& root, std::string& program);

}  // namespace Toveld
