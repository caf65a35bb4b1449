// AddTo: adds a new document to a collection on behalf of a test that
// hands the document over, so that a document the collection did not take
// (refused, or the add raised) is released rather than leaked.
#pragma once

#include <cstdint>

#include "collections/documents/Document.h"
#include "collections/interfaces/Collection.h"

namespace Toveld::Testing {

// Adds the document and releases it unless the collection took it; the
// collection's answer. What AddDocument raises passes on.
int32_t AddTo(Collection& collection, Document* document);

}  // namespace Toveld::Testing
