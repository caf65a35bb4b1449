// The exports of the Fennick parser library: its life-cycle functions and
// one factory per parser. Nothing else leaves the library (Fennick.map).

#include <new>

#include "parsers/ParserContract.h"
#include "parsers/fennick/HTMLParser.h"
#include "parsers/fennick/HostFunctions.h"
#include "parsers/fennick/InitializationCount.h"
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
FENNICK_EXPORT void InitializeDLL() { Initializations().Enter(); }

// Counts one release of the library; the last tears down what the parsers
// share.
FENNICK_EXPORT void UnloadDLL() { Initializations().Leave(); }

FENNICK_EXPORT void* HTMLParserFactory() {
  return static_cast<IDocumentParser*>(new (std::nothrow) HTMLParser());
}

FENNICK_EXPORT void* HTMLParserFactory2() {
  return static_cast<IDocumentParser2*>(new (std::nothrow) HTMLParser());
}

FENNICK_EXPORT void* TextParserFactory() {
  return static_cast<IDocumentParser*>(new (std::nothrow) TextParser());
}
