/*
 * Builds XML as one growing string driven by a stack of open nodes. A push first asks the top
 * node, which makes an element write its start tag; a pop lets the top node write what is left and
 * then frees it. Nodes write back through the private helpers here, which take markup raw and
 * escape text content.
 */
#include "runtime/XMLStackDocument.h"

#include "runtime/XMLEscape.h"
#include "runtime/XMLStackException.h"

XMLStackDocument::XMLStackDocument(size_t initialCapacity) { output_.reserve(initialCapacity); }

XMLStackDocument::~XMLStackDocument() = default;

template <typename Node>
Node* XMLStackDocument::Push(std::unique_ptr<Node> node, const char* kind) {
  // Room is made before the parent check because that check can write the parent's start tag;
  // push_back then has nothing left to allocate.
  stack_.reserve(stack_.size() + 1);
  if (!stack_.empty() && !stack_.back()->CanHaveChildren()) {
    throw XMLStackException(std::string("ERROR: Cannot create a child ") + kind +
                            " node of the given parent node.");
  }
  Node* result = node.get();
  stack_.push_back(std::move(node));
  return result;
}

XMLStackElement* XMLStackDocument::PushElement(const std::string& name) {
  return Push(std::make_unique<XMLStackElement>(*this, name), "XMLStackElement");
}

XMLStackText* XMLStackDocument::PushText(const std::string& value) {
  return Push(std::make_unique<XMLStackText>(*this, value), "XMLStackText");
}

XMLStackProcessingInstruction* XMLStackDocument::PushProcessingInstruction(const std::string& target) {
  return Push(std::make_unique<XMLStackProcessingInstruction>(*this, target),
              "XMLStackProcessingInstruction");
}

void XMLStackDocument::Pop() {
  if (stack_.empty()) throw XMLStackException("ERROR: Pop() - XMLStackDocument is empty.");
  // Closing comes first: if it throws, the node is still on the stack.
  stack_.back()->Close();
  stack_.pop_back();
}

XMLStackNode<char>* XMLStackDocument::top() {
  if (stack_.empty()) throw XMLStackException("ERROR: top() called on empty stack.");
  return stack_.back().get();
}

void XMLStackDocument::Reserve(size_t added) {
  // With capacity 100, size 90 and 20 added, the capacity requested is 220.
  if (output_.size() + added > output_.capacity()) output_.reserve(2 * output_.capacity() + added);
}

void XMLStackDocument::Append(std::string_view markup) {
  Reserve(markup.size());
  output_.append(markup);
}

void XMLStackDocument::AppendText(std::string_view value) {
  int brackets = 0;
  // The brackets may come from an earlier text node: output ending in "]]" followed by the value
  // ">" must have that ">" escaped.
  for (auto it = output_.rbegin(); it != output_.rend() && *it == ']' && brackets < 2; ++it) ++brackets;
  std::string escaped;
  AppendEscapedXMLText(escaped, value, brackets);
  Append(escaped);
}

void XMLStackDocument::Replace(size_t begin, size_t end, std::string_view text) {
  if (text.size() > end - begin) Reserve(text.size() - (end - begin));
  output_.replace(begin, end - begin, text);
}
