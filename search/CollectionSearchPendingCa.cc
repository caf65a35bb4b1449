// Stand-ins for the collection search's operations that are built apart, so
// that the collection links before they arrive. Each raises, except the
// categorization model's load, which finds no model.
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "search/CollectionSearch.h"

namespace Toveld {

bool CollectionSearch::Search(const QueryRequest&, int32_t, int32_t, SearchResultSet&) {
  throw ServerRuntimeError(kErrorInternal);
}

std::string CollectionSearch::SearchXml(const QueryRequest&, int32_t, int32_t) {
  throw ServerRuntimeError(kErrorInternal);
}

bool CollectionSearch::GetRelatedDocuments(const WString&, SearchResultSet&, int32_t) {
  throw ServerRuntimeError(kErrorInternal);
}

void CollectionSearch::GetWordData(const QueryRequest&, const WString&, std::vector<WString>&,
                                   std::vector<WordDataPair>&, std::vector<uint8_t>&) {
  throw ServerRuntimeError(kErrorInternal);
}

void CollectionSearch::CreateCategorizationModel(int32_t) { throw ServerRuntimeError(kErrorInternal); }

void CollectionSearch::LoadCategorizationModel() {}

bool CollectionSearch::CategorizeBySearch(std::vector<FieldRecord>&, std::vector<CategoryScore>&) {
  throw ServerRuntimeError(kErrorInternal);
}

bool CollectionSearch::CategorizeDocument(IDocumentBase&, std::vector<CategoryScore>&) {
  throw ServerRuntimeError(kErrorInternal);
}

}  // namespace Toveld
