/*
 * Forwards the add and drops the document's reference on both failing ways out: a rethrown
 * exception and any answer but kAddAccepted.
 */
#include "tests/support/AddTo.h"

#include "index/partition/IndexManager.h"

namespace Toveld::Testing {

int32_t AddTo(Collection& collection, Document* document) {
  int32_t answer;
  try {
    answer = collection.AddDocument(document);
  } catch (...) {
    document->Release();
    throw;
  }
  if (answer != IndexManager::kAddAccepted) document->Release();
  return answer;
}

}  // namespace Toveld::Testing
