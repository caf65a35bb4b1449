/*
 * Writes an element as a start tag, whatever its children add, and an end tag. The byte range of
 * the start tag is remembered so that a later attribute change can replace it; an end offset of
 * zero means it is not written yet. Adding an attribute sets `dirty` on the element, while a new
 * value sets a flag on the attribute that is looked at only on closing.
 */
#include "runtime/XMLStackElement.h"

#include "runtime/XMLStackDocument.h"
#include "runtime/XMLStackException.h"
#include "runtime/XMLStackTokens.h"

XMLStackElement::XMLStackElement(const XMLStackElement& other)
    : XMLStackNode<char>(other),
      startTagBegin(other.startTagBegin),
      startTagEnd(other.startTagEnd),
      dirty(other.dirty) {
  attributes.reserve(other.attributes.size());
  for (const auto& attribute : other.attributes) {
    auto copy = std::make_unique<XMLStackAttribute>(*attribute);
    // The map must point at this element's own copies, since the source's attributes may be freed
    // first.
    attributeMap.emplace(copy->name, copy.get());
    attributes.push_back(std::move(copy));
  }
}

XMLStackAttribute* XMLStackElement::AddAttribute(const std::string& attributeName, const std::string&) {
  if (attributeMap.count(attributeName) != 0) {
    throw XMLStackException("ERROR: Element node " + name + " already has an Attribute node named " +
                            attributeName + ".");
  }
  auto attribute = std::make_unique<XMLStackAttribute>(document, attributeName);
  XMLStackAttribute* result = attribute.get();
  // Reserving first means push_back cannot fail after the map has taken the raw pointer.
  attributes.reserve(attributes.size() + 1);
  attributeMap.emplace(attributeName, result);
  attributes.push_back(std::move(attribute));
  dirty = true;
  return result;
}

XMLStackAttribute* XMLStackElement::GetAttribute(const std::string& attributeName) {
  auto it = attributeMap.find(attributeName);
  if (it == attributeMap.end()) {
    throw XMLStackException("ERROR: Element node " + name + " does not have an Attribute node named " +
                            attributeName + ".");
  }
  return it->second;
}

bool XMLStackElement::HasAttribute(const std::string& attributeName) {
  return attributeMap.count(attributeName) != 0;
}

void XMLStackElement::SetValue(const std::string& value) {
  // The push makes this element write its open start tag even for an empty value, so it ends as a
  // start and end tag pair, not as one empty-element tag. A second call adds more text and
  // replaces nothing.
  document.PushText(value);
  document.Pop();
}

bool XMLStackElement::CanHaveChildren() {
  WriteStartTag(TagForm::Open, false);
  return true;
}

void XMLStackElement::Close() {
  if (!StartTagWritten()) {
    WriteStartTag(TagForm::Closed, false);
    return;
  }
  bool changed = false;
  for (const auto& attribute : attributes) changed = changed || attribute->changed;
  // Content may already follow the start tag, so a rewrite keeps the open form.
  WriteStartTag(TagForm::Open, changed);
  std::string endTag;
  endTag.reserve(name.size() + 3);
  endTag.append(XMLStackTokens::kOpen);
  endTag.append(XMLStackTokens::kSlash);
  endTag.append(name);
  endTag.append(XMLStackTokens::kClose);
  document.Append(endTag);
}

std::unique_ptr<XMLStackNode<char>> XMLStackElement::Clone() const {
  return std::make_unique<XMLStackElement>(*this);
}

void XMLStackElement::WriteStartTag(TagForm form, bool force) {
  if (StartTagWritten() && !dirty && !force) return;
  std::string tag;
  tag.append(XMLStackTokens::kOpen);
  tag.append(name);
  for (const auto& attribute : attributes) {
    tag.append(XMLStackTokens::kSpace);
    attribute->AppendText(tag);
  }
  if (form == TagForm::Closed) tag.append(XMLStackTokens::kSlash);
  tag.append(XMLStackTokens::kClose);
  if (!StartTagWritten()) {
    startTagBegin = document.output().size();
    document.Append(tag);
  } else {
    // The document asks only its top node to write, so the tags of open ancestors lie before this
    // range and their offsets stay right. A 3-byte tag at offset 0 that gains b="1" grows to 9
    // bytes, and startTagEnd becomes 9.
    document.Replace(startTagBegin, startTagEnd, tag);
  }
  startTagEnd = startTagBegin + tag.size();
  for (const auto& attribute : attributes) attribute->changed = false;
  dirty = false;
}
