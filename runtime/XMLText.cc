/*
 * Reads the first direct text or CDATA child of a DOM element, and copies parser strings into
 * bounded buffers.
 */
#include "runtime/XMLText.h"

#include <xercesc/dom/DOMNode.hpp>

namespace Toveld {
namespace {

WString FirstChildValue(const xercesc::DOMElement* element, xercesc::DOMNode::NodeType type) {
  if (element == nullptr) return {};
  for (const xercesc::DOMNode* child = element->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    if (child->getNodeType() == type) {
      const XMLCh* value = child->getNodeValue();
      // The first match ends the search even if its value is empty; text split by a comment node
      // yields just the part before it.
      return value != nullptr ? WString(value) : WString();
    }
  }
  return {};
}

}  // namespace

WString GetElementText(const xercesc::DOMElement* element) {
  return FirstChildValue(element, xercesc::DOMNode::TEXT_NODE);
}

WString GetElementCData(const xercesc::DOMElement* element) {
  return FirstChildValue(element, xercesc::DOMNode::CDATA_SECTION_NODE);
}

void CopyXMLString(const XMLCh* source, WChar* destination, size_t capacity) {
  if (capacity == 0) return;
  size_t n = 0;
  if (source != nullptr) {
    // Keeps one unit for the terminator: capacity 4 turns "hello" into "hel".
    while (n + 1 < capacity && source[n] != 0) {
      destination[n] = source[n];
      ++n;
    }
  }
  destination[n] = 0;
}

}  // namespace Toveld
