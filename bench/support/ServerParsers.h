// ServerParsers: the parsers a benchmark's server tree parses with, as the
// server ships them.
#pragma once

#include "tests/support/ManagerTree.h"

namespace Toveld {

// Links the parser library `fennick` (a path) into the tree's bin folder
// as "parsers/libFennick.so", copies the server's parser map `parsersXml`
// (a path) beside it as "parsers.xml", and reads it.
void InstallServerParsers(const Testing::ManagerTree& tree, const char* fennick, const char* parsersXml);

}  // namespace Toveld
