/*
 * Makes a list of places where libjvm.so may lie and opens them in order until one loads. A
 * configured JRE home replaces the fallbacks altogether, so when it fails no other Java is started
 * in its stead.
 */
#include "server/JvmLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/FileSystem.h"

namespace Toveld {

namespace {

void AddInstallation(std::vector<std::string>& paths, const std::string& home) {
  paths.push_back(home + "/lib/server/libjvm.so");
  paths.push_back(home + "/lib/client/libjvm.so");
}

}  // namespace

std::vector<std::string> JvmLibraryPaths(const WString& jreHome) {
  std::vector<std::string> paths;
  if (!jreHome.empty()) {
    // A relative home would depend on the current folder.
    const std::string home = NativePath(jreHome);
    // A relative home leaves the list empty, so LoadJvmLibrary returns null and adds nothing to
    // the failures.
    if (home[0] == '/') AddInstallation(paths, home);
    return paths;
  }
  const char* javaHome = std::getenv("JAVA_HOME");
  if (javaHome != nullptr && javaHome[0] == '/') AddInstallation(paths, javaHome);
  AddInstallation(paths, TOVELD_JDK_HOME);
  return paths;
}

void* LoadJvmLibrary(const WString& jreHome, std::vector<std::string>* failures) {
  for (const std::string& path : JvmLibraryPaths(jreHome)) {
    if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    // The loader's reason names the file.
    const char* reason = ::dlerror();
    // An absent file is normal, as an installation need not have both folders; only a file that
    // exists and fails to load is reported.
    if (failures != nullptr && ::access(path.c_str(), F_OK) == 0) {
      failures->push_back(reason != nullptr ? reason : path + ": it does not load");
    }
  }
  return nullptr;
}

}  // namespace Toveld
