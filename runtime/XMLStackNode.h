// XMLStackNode: the base of every node of the streaming XML builder.
//
// A node belongs to one `XMLStackDocument` (which outlives it) and writes its
// markup into the document's output when it is popped (`Close`). The base
// refuses everything: attributes raise "ERROR: Node type does not support
// attributes.", values raise "ERROR: setValue() not implemented for this
// node type". Every node kind that takes a value overrides the 8-bit string
// `SetValue`; the other overloads turn their value into text and call it
// (floating point in fixed notation with `precision` digits after the point,
// character kinds as the character itself, integers in decimal).
// Not thread-safe: one thread builds one document.
#pragma once

#include <memory>
#include <string>

class XMLStackDocument;
class XMLStackAttribute;

template <typename Char>
class XMLStackNode;

// The builder writes 8-bit text only.
template <>
class XMLStackNode<char> {
 public:
  XMLStackNode(XMLStackDocument& document, std::string name)
      : document(document), name(std::move(name)) {}
  virtual ~XMLStackNode() = default;
  XMLStackNode(const XMLStackNode&) = default;
  XMLStackNode& operator=(const XMLStackNode&) = delete;

  // Adds an attribute with an empty value; the node keeps it. Namespaces are
  // never written: `namespaceText` is accepted and ignored.
  // Raises XMLStackException (nothing changed).
  virtual XMLStackAttribute* AddAttribute(const std::string& attributeName,
                                          const std::string& namespaceText = std::string());
  // Raises XMLStackException when there is no such attribute.
  virtual XMLStackAttribute* GetAttribute(const std::string& attributeName);
  virtual bool HasAttribute(const std::string& attributeName);

  virtual void SetValue(float value, int precision);
  virtual void SetValue(double value, int precision);
  virtual void SetValue(char value);
  virtual void SetValue(signed char value);
  virtual void SetValue(unsigned char value);
  virtual void SetValue(short value);
  virtual void SetValue(unsigned short value);
  virtual void SetValue(int value);
  virtual void SetValue(unsigned int value);
  virtual void SetValue(long value);
  virtual void SetValue(unsigned long value);
  virtual void SetValue(const std::string& value);

  // Whether a child may be pushed on this node; may write this node's start
  // tag first.
  virtual bool CanHaveChildren();
  // Writes the node's markup; called once, when the node is popped.
  virtual void Close();
  // A deep copy belonging to the same document.
  virtual std::unique_ptr<XMLStackNode> Clone() const = 0;

 protected:
  XMLStackDocument& document;

 public:
  const std::string name;
};
