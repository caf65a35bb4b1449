// XMLStackElement: an element of the streaming XML builder.
//
// The element owns its attributes. Its start tag is written when its first
// child is pushed (open form) or, for an element without children, when it
// is popped (as one empty-element tag). Attributes added or changed after
// the start tag was written make the element rewrite that tag in place
// (the output after it moves) before its next child or its end tag, so the
// finished text always holds every attribute. Not thread-safe.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/XMLStackAttribute.h"
#include "runtime/XMLStackNode.h"

class XMLStackElement : public XMLStackNode<char> {
 public:
  XMLStackElement(XMLStackDocument& document, std::string name)
      : XMLStackNode<char>(document, std::move(name)) {}
  XMLStackElement(const XMLStackElement& other);

  // Raises "ERROR: Element node <name> already has an Attribute node named
  // <attributeName>." when the name is taken (nothing changed).
  XMLStackAttribute* AddAttribute(const std::string& attributeName,
                                  const std::string& namespaceText = std::string()) override;
  // Raises "ERROR: Element node <name> does not have an Attribute node named
  // <attributeName>.".
  XMLStackAttribute* GetAttribute(const std::string& attributeName) override;
  bool HasAttribute(const std::string& attributeName) override;

  // Writes `value` as a text child at once (pushed and popped). REQUIRES:
  // this element is the top of its document.
  using XMLStackNode<char>::SetValue;
  void SetValue(const std::string& value) override;

  // Writes the open start tag when it is missing or out of date; true.
  bool CanHaveChildren() override;
  void Close() override;
  std::unique_ptr<XMLStackNode<char>> Clone() const override;

 private:
  enum class TagForm { Open, Closed };
  // Writes the start tag, or rewrites it in place when it is in the output
  // already and `force` or `dirty` is set.
  void WriteStartTag(TagForm form, bool force);
  bool StartTagWritten() const { return startTagEnd != 0; }

  std::map<std::string, XMLStackAttribute*> attributeMap;
  std::vector<std::unique_ptr<XMLStackAttribute>> attributes;
  size_t startTagBegin = 0;
  size_t startTagEnd = 0;
  bool dirty = false;
};
