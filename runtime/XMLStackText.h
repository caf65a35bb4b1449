// XMLStackText: character content pushed on the XML builder's stack.
//
// Written, escaped as text content, when it is popped; has no children.
// Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "runtime/XMLStackNode.h"

class XMLStackText : public XMLStackNode<char> {
 public:
  XMLStackText(XMLStackDocument& document, std::string value)
      : XMLStackNode<char>(document, std::string()), value(std::move(value)) {}

  using XMLStackNode<char>::SetValue;
  void SetValue(const std::string& newValue) override { value = newValue; }

  void Close() override;
  std::unique_ptr<XMLStackNode<char>> Clone() const override;

  std::string value;
};
