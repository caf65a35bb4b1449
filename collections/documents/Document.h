// Document: the text document: a language, named attributes, a text and
// named fields over ranges of the text.
//
// Parsers fill it through AddStringAttribute and SetText; crawlers make it
// with a text and a language. The index reads it through its `IDocument`
// and `InternalDocumentBase` faces and has it write itself as a
// one-document segment (IndexDocument).
//
// Ownership: made with `new`, destroyed only through Release. Thread-safety:
// none; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "collections/documents/DocumentBase.h"

namespace Toveld {

class Document final : public DocumentBase<IDocument> {
 public:
  // Language 0, no attributes, flag false, no fields, empty text.
  Document() = default;
  // The same with a copy of `text` (null: empty) and `language`.
  Document(const WChar* text, int32_t language);

  // Computed when first asked and kept until the text or an attribute
  // changes: the index asks once for every segment it checks.
  uint64_t GetFingerprint() override;
  void AddIntegerAttribute(const WChar* name, int32_t value) override;
  void AddStringAttribute(const WChar* name, const WChar* value) override;
  int32_t GetTextLength() override { return static_cast<int32_t>(text_.size()); }

  const WChar* GetText() override { return text_.c_str(); }
  void SetText(const WChar* text) override;
  void AddField(const WChar* name, int32_t start, int32_t end) override;
  int32_t GetNumberOfFields() override { return static_cast<int32_t>(fields_.size()); }
  void GetField(int32_t index, const WChar** name, int32_t* start, int32_t* end) override;

  // Writes this document through the index's document writer. See
  // InternalDocumentBase::IndexDocument.
  void IndexDocument(Ref<Directory> directory, const WString& name, const IndexSettings* settings) override;

 private:
  ~Document() override = default;

  struct DocumentField {
    WString name;  // lower-cased
    int32_t start;
    int32_t end;
  };

  std::vector<DocumentField> fields_;
  WString text_;
  std::optional<uint64_t> fingerprint_;
};

}  // namespace Toveld
