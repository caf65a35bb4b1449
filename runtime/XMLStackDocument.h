// XMLStackDocument: a streaming XML builder writing one 8-bit (UTF-8) text.
//
// The caller pushes nodes and pops them; each node writes its markup into
// `output()` when it is popped, except that an element writes its start tag
// when its first child is pushed (and patches it in place if its attributes
// change later). The document owns the open nodes; pointers returned by the
// push calls stay valid until the node is popped. Values are escaped (and
// characters XML does not allow replaced) so the text stays well-formed;
// names and targets are written as given.
//
// Every failing call raises XMLStackException and leaves the stack and the
// output as they were. Not thread-safe: one thread builds one document.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/XMLStackElement.h"
#include "runtime/XMLStackNode.h"
#include "runtime/XMLStackProcessingInstruction.h"
#include "runtime/XMLStackText.h"

class XMLStackDocument {
 public:
  // `initialCapacity`: bytes reserved for the output.
  explicit XMLStackDocument(size_t initialCapacity);
  // Frees the nodes still open without writing their end tags.
  ~XMLStackDocument();
  XMLStackDocument(const XMLStackDocument&) = delete;
  XMLStackDocument& operator=(const XMLStackDocument&) = delete;

  // Each push first asks the top node (if any) whether it takes children and
  // raises "ERROR: Cannot create a child XMLStackElement node of the given
  // parent node." (XMLStackText, XMLStackProcessingInstruction for the
  // others) when it does not.
  XMLStackElement* PushElement(const std::string& name);
  XMLStackText* PushText(const std::string& value);
  XMLStackProcessingInstruction* PushProcessingInstruction(const std::string& target);

  // Writes the top node (`Close`) and frees it. Raises "ERROR: Pop() -
  // XMLStackDocument is empty." on an empty stack.
  void Pop();

  // Raises "ERROR: top() called on empty stack." on an empty stack.
  XMLStackNode<char>* top();

  const std::string& output() const { return output_; }

 private:
  friend class XMLStackElement;
  friend class XMLStackText;
  friend class XMLStackProcessingInstruction;

  // Output growth: when the text would not fit, the capacity first becomes
  // twice the old capacity plus the length added.
  void Reserve(size_t added);
  void Append(std::string_view markup);
  // Appends `value` escaped as text content.
  void AppendText(std::string_view value);
  // Puts `text` in place of the output bytes [begin, end).
  void Replace(size_t begin, size_t end, std::string_view text);

  // Pushes `node` after the parent check; `kind` names the node kind in the
  // error message.
  template <typename Node>
  Node* Push(std::unique_ptr<Node> node, const char* kind);

  std::string output_;
  std::vector<std::unique_ptr<XMLStackNode<char>>> stack_;
};
