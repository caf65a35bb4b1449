/*
 * Hands its value to the document for escaping when popped.
 */
#include "runtime/XMLStackText.h"

#include "runtime/XMLStackDocument.h"

void XMLStackText::Close() { document.AppendText(value); }

std::unique_ptr<XMLStackNode<char>> XMLStackText::Clone() const {
  return std::make_unique<XMLStackText>(*this);
}
