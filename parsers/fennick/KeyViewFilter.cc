#include "parsers/fennick/KeyViewFilter.h"

#include "parsers/fennick/KeyViewLibrary.h"
#include "runtime/FileSystem.h"

namespace Toveld {

IDocument* KeyViewFilter::Parse(const char*, int, int, IParserControl*) { return nullptr; }

IDocument* KeyViewFilter::ParseFile(const WChar* path, int, IParserControl*) {
  if (path == nullptr) return nullptr;
  return KeyViewLibrary::Instance().Filter(NativePath(path));
}

}  // namespace Toveld
