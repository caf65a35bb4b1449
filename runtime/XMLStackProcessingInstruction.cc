/*
 * Writes a processing instruction in a single append when the node is popped.
 */
#include "runtime/XMLStackProcessingInstruction.h"

#include "runtime/XMLStackDocument.h"
#include "runtime/XMLStackTokens.h"

void XMLStackProcessingInstruction::Close() {
  std::string markup;
  // The 5 covers two bytes of opening, one blank and two bytes of closing.
  markup.reserve(name.size() + value.size() + 5);
  markup.append(XMLStackTokens::kInstructionOpen);
  markup.append(name);
  markup.append(XMLStackTokens::kSpace);
  markup.append(value);
  markup.append(XMLStackTokens::kInstructionClose);
  document.Append(markup);
}

std::unique_ptr<XMLStackNode<char>> XMLStackProcessingInstruction::Clone() const {
  return std::make_unique<XMLStackProcessingInstruction>(*this);
}
