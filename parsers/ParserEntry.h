// ParserEntry: one MIME type of parsers.xml: the library and factory that
// parse it, its kind, and the library's load once a parse has needed it.
// Guarded by the registry's lock.
#pragma once

#include <memory>

#include "parsers/ParserContract.h"
#include "parsers/ParserLibrary.h"
#include "runtime/Text.h"

namespace Toveld {

struct ParserEntry {
  // The registry's share of the load; null until the first parse of the
  // MIME type, and again after an unload.
  std::shared_ptr<ParserLibrary> library;
  WString dllName;      // as written in parsers.xml
  WString factoryName;  // as written in parsers.xml
  bool compound = false;
  // Set together with `library`; the entry counts as loaded when set.
  ParserFactoryFunction factory = nullptr;
  bool second = false;
};

}  // namespace Toveld
