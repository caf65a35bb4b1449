// XMLStackAttribute: one attribute of an element of the XML builder.
//
// Owned by its element, never pushed on the document's stack. Every value
// change sets `changed`, so that an element whose start tag is already in
// the output rewrites it before its end tag. Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "runtime/XMLStackNode.h"

class XMLStackAttribute : public XMLStackNode<char> {
 public:
  XMLStackAttribute(XMLStackDocument& document, std::string name)
      : XMLStackNode<char>(document, std::move(name)) {}

  using XMLStackNode<char>::SetValue;
  void SetValue(const std::string& newValue) override;

  std::unique_ptr<XMLStackNode<char>> Clone() const override;

  // name="escaped value", appended to `out`.
  void AppendText(std::string& out) const;

  std::string value;
  bool changed = false;
};
