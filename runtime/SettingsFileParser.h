// PrepareSettingsFileParser: the one way the server's XML settings files
// (parsers.xml, filters.xml, topics.xml, ...) are read.
//
// The DOM parser validates only when the file names a DTD, ignores name
// spaces and schemas, and reports its errors through `reporter`, which must
// outlive the parse.
#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "runtime/ErrorReporter.h"

namespace Toveld {

void PrepareSettingsFileParser(xercesc::XercesDOMParser& parser, ErrorReporter& reporter);

}  // namespace Toveld
