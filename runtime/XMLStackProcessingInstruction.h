// XMLStackProcessingInstruction: a processing instruction of the XML builder.
//
// The node's name is the target. When popped it writes "<?", the target, a
// blank, the value unchanged and "?>"; it has no children. The value is not
// escaped, so it must not hold "?>". Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "runtime/XMLStackNode.h"

class XMLStackProcessingInstruction : public XMLStackNode<char> {
 public:
  XMLStackProcessingInstruction(XMLStackDocument& document, std::string target)
      : XMLStackNode<char>(document, std::move(target)) {}

  using XMLStackNode<char>::SetValue;
  void SetValue(const std::string& newValue) override { value = newValue; }

  void Close() override;
  std::unique_ptr<XMLStackNode<char>> Clone() const override;

  std::string value;
};
