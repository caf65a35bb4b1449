/*
 * Builds a Document from the text and language, adds its attributes in order and has it write
 * itself to the directory as segment `name`; InterfaceReleaser gives the Document up on return,
 * also when indexing throws.
 */
#include "tests/support/OneDocumentSegments.h"

#include <memory>

#include "collections/documents/Document.h"

namespace Toveld::Testing {

void WriteOneDocumentSegment(Directory& directory, const WString& name, const TestTextDocument& document,
                             const IndexSettings& settings) {
  std::unique_ptr<Document, InterfaceReleaser> written(new Document(document.text.c_str(), document.language));
  for (const auto& [attribute, value] : document.attributes)
    written->AddStringAttribute(attribute.c_str(), value.c_str());
  written->IndexDocument(Ref<Directory>(&directory), name, &settings);
}

}  // namespace Toveld::Testing
