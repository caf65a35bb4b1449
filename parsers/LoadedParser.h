// LoadedParser: what one parse needs of a registry entry whose library is
// loaded: its factory and kind, and a share of the library's load, which
// keeps the library in memory until the parse ends even when the entry is
// unloaded or the registry reloaded meanwhile.
#pragma once

#include <memory>

#include "parsers/ParserContract.h"
#include "parsers/ParserLibrary.h"

namespace Toveld {

struct LoadedParser {
  std::shared_ptr<ParserLibrary> library;
  ParserFactoryFunction factory;
  bool compound;  // the factory makes an ICompoundDocumentParser
  bool second;    // the factory makes an IDocumentParser2
};

}  // namespace Toveld
