/*
 * Cuts the program and root folders out of a path as plain text, without looking at the folders
 * themselves.
 */
#include "server/InstallDirectories.h"

#include "runtime/FileSystem.h"

namespace Toveld {

void GetInstallDirectories(std::string& root, std::string& program) {
  InstallDirectoriesOf(CurrentProgramPath(), root, program);
}

void InstallDirectoriesOf(std::string_view programPath, std::string& root, std::string& program) {
  const size_t programEnd = programPath.rfind('/');
  if (programEnd == std::string_view::npos) return;
  program = std::string(programPath.substr(0, programEnd));
  const size_t rootEnd = program.rfind('/');
  // For /bin/toveld the root is the empty string, which still joins correctly with a following
  // "/lib".
  root = rootEnd == std::string::npos ? program : program.substr(0, rootEnd);
}

}  // namespace Toveld
