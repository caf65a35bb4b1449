/*
 * Holds an attribute's value and renders it inside its element's start tag.
 */
#include "runtime/XMLStackAttribute.h"

#include "runtime/XMLEscape.h"
#include "runtime/XMLStackTokens.h"

void XMLStackAttribute::SetValue(const std::string& newValue) {
  value = newValue;
  // Set even when the new value equals the old, so that can still cost a tag rewrite.
  changed = true;
}

std::unique_ptr<XMLStackNode<char>> XMLStackAttribute::Clone() const {
  return std::make_unique<XMLStackAttribute>(*this);
}

void XMLStackAttribute::AppendText(std::string& out) const {
  out.append(name);
  out.append(XMLStackTokens::kEquals);
  out.append(XMLStackTokens::kQuote);
  AppendEscapedXMLAttribute(out, value);
  out.append(XMLStackTokens::kQuote);
}
