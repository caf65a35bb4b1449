// XMLText: reading text out of the DOM of a configuration file, and copying
// a parser string into a fixed buffer.
//
// XMLCh is char16_t in Xerces-C 3.2, the same unit as WChar. The functions
// only read the DOM; they are as thread-safe as reading the document is.
#pragma once

#include <cstddef>

#include <xercesc/dom/DOMElement.hpp>

#include "runtime/Text.h"

namespace Toveld {

static_assert(sizeof(XMLCh) == sizeof(WChar), "parser strings are 16-bit units");

// The value of the element's first child that is a text node; empty when it
// has none. Later text children and CDATA sections are ignored.
WString GetElementText(const xercesc::DOMElement* element);

// The value of the element's first child that is a CDATA section; empty when
// it has none.
WString GetElementCData(const xercesc::DOMElement* element);

// Copies at most `capacity` - 1 units of `source` (null counts as empty) and
// a terminating 0 into `destination`. REQUIRES: `capacity` is the size of
// the caller's buffer in units; with 0 nothing is written.
void CopyXMLString(const XMLCh* source, WChar* destination, size_t capacity);

}  // namespace Toveld
