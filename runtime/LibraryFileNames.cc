/*
 * Derives the candidates by text alone, without touching the disk: "a\B.DLL" gives "a/B.DLL",
 * "a/B.so" and "a/libB.so".
 */
#include "runtime/LibraryFileNames.h"

namespace Toveld {

std::vector<WString> LibraryFileNames(WString dllName) {
  for (WChar& c : dllName) {
    if (c == u'\\') c = u'/';
  }
  WString stem = dllName;
  // A name that is only ".dll" keeps it, so the stem is never emptied.
  if (stem.size() > 4 && EqualsNoCase(WStringView(stem).substr(stem.size() - 4), u".dll")) stem.resize(stem.size() - 4);
  const size_t slash = stem.rfind(u'/');
  const size_t fileStart = slash == WString::npos ? 0 : slash + 1;
  return {dllName, stem + u".so", stem.substr(0, fileStart) + u"lib" + stem.substr(fileStart) + u".so"};
}

}  // namespace Toveld
