/*
 * Implements a text document whose content fingerprint is computed on demand and cached. SetText
 * and both attribute adders clear the cache, GetFingerprint refills it, and IndexDocument hands
 * the document to a DocumentWriter.
 */
#include "collections/documents/Document.h"

#include "index/inversion/DocumentWriter.h"

namespace Toveld {

Document::Document(const WChar* text, int32_t language) {
  SetText(text);
  SetLanguage(language);
}

uint64_t Document::GetFingerprint() {
  if (!fingerprint_) fingerprint_ = DocumentContentFingerprint(text_.data(), text_.size(), AttributesBegin(), AttributesEnd());
  return *fingerprint_;
}

void Document::SetText(const WChar* text) {
  text_.assign(text ? text : u"");
  fingerprint_.reset();
}

void Document::AddIntegerAttribute(const WChar* name, int32_t value) {
  DocumentBase::AddIntegerAttribute(name, value);
  fingerprint_.reset();
}

void Document::AddStringAttribute(const WChar* name, const WChar* value) {
  DocumentBase::AddStringAttribute(name, value);
  fingerprint_.reset();
}

// Leaves the cached fingerprint in place, because DocumentContentFingerprint takes only the text
// and the attributes.
void Document::AddField(const WChar* name, int32_t start, int32_t end) {
  WString lowered(name ? name : u"");
  ToLowerInPlace(lowered);
  fields_.push_back(DocumentField{std::move(lowered), start, end});
}

void Document::GetField(int32_t index, const WChar** name, int32_t* start, int32_t* end) {
  // With 2 fields, index -1 and index 2 both give an empty name and the range 0 to 0.
  if (index < 0 || index >= GetNumberOfFields()) {
    *name = u"";
    *start = *end = 0;
    return;
  }
  // The name handed out points into this element, so a later AddField that reallocates fields_ can
  // invalidate it.
  const DocumentField& field = fields_[index];
  *name = field.name.c_str();
  *start = field.start;
  *end = field.end;
}

void Document::IndexDocument(Ref<Directory> directory, const WString& name, const IndexSettings* settings) {
  DocumentWriter writer(*this, *this, *settings);
  writer.Write(*directory, name);
}

}  // namespace Toveld
