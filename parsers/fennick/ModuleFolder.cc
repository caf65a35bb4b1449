/*
 * Asks the dynamic loader which file holds an address and cuts that name after its last slash.
 */
#include "parsers/fennick/ModuleFolder.h"

#include <dlfcn.h>

namespace Toveld {

std::string ModuleFolderOf(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string();
  const std::string file(info.dli_fname);
  const size_t slash = file.rfind('/');
  // "/opt/a/x.so" has its last slash at 6, so seven characters, "/opt/a/", remain.
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace Toveld
