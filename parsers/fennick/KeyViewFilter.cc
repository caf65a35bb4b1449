/*
 * Passes a file parse on to the shared KeyView library, with the wide path converted to 8-bit
 * form, and blocks the calling thread until the job completes.
 */
#include "parsers/fennick/KeyViewFilter.h"

#include "parsers/fennick/KeyViewLibrary.h"
#include "parsers/fennick/LibrarySetUp.h"
#include "runtime/FileSystem.h"

namespace Toveld {

IDocument* KeyViewFilter::Parse(const char*, int, int, IParserControl*) { return nullptr; }

IDocument* KeyViewFilter::ParseFile(const WChar* path, int, IParserControl*) {
  KeyViewLibrary* library = SharedKeyViewLibrary();
  if (path == nullptr || library == nullptr) return nullptr;
  return library->Filter(NativePath(path));
}

}  // namespace Toveld
