// The exports of the Fennick parser library: its life-cycle functions and
// one factory per parser. Nothing else leaves the library (Fennick.map).

#include <new>

#include "parsers/ParserContract.h"
#include "parsers/fennick/HTMLParser.h"
#include "parsers/fennick/HostFunctions.h"
#include "parsers/fennick/IFilterParser.h"
#include "parsers/fennick/InitializationCount.h"
#include "parsers/fennick/KeyViewFilter.h"
#include "parsers/fennick/LibrarySetUp.h"
#include "parsers/fennick/TextParser.h"

#define FENNICK_EXPORT extern "C" __attribute__((visibility("default")))

namespace Toveld {
namespace {

InitializationCount& Initializations() {
  static InitializationCount count;
  return count;
}

}  // namespace
}  // namespace Toveld

using namespace Toveld;

// Keeps the host's document and log functions, replacing those of an
// earlier call.
FENNICK_EXPORT void ToveldInitializeDLL(const HostCallbacks* callbacks) {
  if (callbacks) StoreHostFunctions(*callbacks);
}

// Counts one load of the library; the first sets up what the parsers share.
FENNICK_EXPORT void InitializeDLL() {
  if (Initializations().Enter()) SetUpLibrary();
}

// Counts one release of the library; the last tears down what the parsers
// share.
FENNICK_EXPORT void UnloadDLL() {
  if (Initializations().Leave()) TearDownLibrary();
}

FENNICK_EXPORT void* HTMLParserFactory() {
  return static_cast<IDocumentParser*>(new (std::nothrow) HTMLParser());
}

FENNICK_EXPORT void* HTMLParserFactory2() {
  return static_cast<IDocumentParser2*>(new (std::nothrow) HTMLParser());
}

FENNICK_EXPORT void* TextParserFactory() {
  return static_cast<IDocumentParser*>(new (std::nothrow) TextParser());
}

FENNICK_EXPORT void* IFilterParserFactory() {
  return static_cast<IDocumentParser*>(new (std::nothrow) IFilterParser());
}

FENNICK_EXPORT void* KeyViewFilterFactory() {
  return static_cast<IDocumentParser2*>(new (std::nothrow) KeyViewFilter());
}
