// JvmLibrary: finding and loading the Java VM's library, libjvm.so.
//
// A JRE home names a Java installation: its library lies in "lib/server"
// or "lib/client" below it. Without a JRE home the installation is
// JAVA_HOME's, then the JDK the server was built with. Only absolute homes
// are used (a relative one would depend on the current folder), and every
// candidate is
// loaded by its absolute path, never by a bare name through the system's
// search path. A loaded library stays loaded for the life of the process.
#pragma once

#include <string>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

// The paths tried for `jreHome`, in order.
std::vector<std::string> JvmLibraryPaths(const WString& jreHome);

// The handle of the first path of JvmLibraryPaths that loads; null when
// none does. For a path that exists but does not load the loader's reason
// ("<path>: invalid ELF header") is added to `failures`, when given.
void* LoadJvmLibrary(const WString& jreHome, std::vector<std::string>* failures = nullptr);

}  // namespace Toveld
