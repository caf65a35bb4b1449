// SearchResultsObject (CSearchResults): the COM class SearchResults, the
// answer of a collection object's Search and GetRelatedDocuments. It is
// made complete (BuildSearchResults) and never changes afterwards: the
// result count, the query texts, the results recordset, the passages
// recordset (or none), and the query-word, related-word, topic and
// cluster arrays.
//
// Getters: the texts as new BSTRs (S_OK and nothing done for a null out
// pointer); the arrays as VT_ARRAY|VT_VARIANT copies (the copy's HRESULT);
// Results the recordset itself, a new reference per call; Passages
// VT_EMPTY without a passages recordset, else VT_DISPATCH of it (VT_UNKNOWN
// for a recordset without IDispatch). Other null out pointers give
// E_POINTER.
//
// Faces: ISearchResults (also IDispatch and IUnknown).
//
// Thread-safety: any thread; nothing changes after construction.
#pragma once

#include <cstdint>

#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/Text.h"
#include "server/com/CollectionFaces.h"

namespace Toveld {

const DispatchTable& SearchResultsObjectTable();

// What a results object holds. It owns the arrays (freed with it).
struct SearchResultsContent {
  int32_t numberOfResults = 0;
  WString query;
  WString spellCorrected;
  WString spellCorrectedNoMarkup;
  ComPtr<Recordset> results;
  ComPtr<Recordset> passages;  // null: none
  SAFEARRAY* queryWords = nullptr;
  SAFEARRAY* relatedWords = nullptr;
  SAFEARRAY* topics = nullptr;
  SAFEARRAY* clusters = nullptr;

  SearchResultsContent() = default;
  SearchResultsContent(SearchResultsContent&& other) noexcept;
  SearchResultsContent& operator=(SearchResultsContent&&) = delete;
  ~SearchResultsContent();
};

class SearchResultsObject : public DispatchImpl<ToveldLib::ISearchResults, &SearchResultsObjectTable> {
 public:
  using PrimaryInterface = ToveldLib::ISearchResults;

  void* Face(REFIID iid);

  HRESULT get_query(BSTR* query) override;
  HRESULT get_QueryWords(VARIANT* words) override;
  HRESULT get_NumResults(int32_t* count) override;
  HRESULT get_Results(Recordset** results) override;
  HRESULT get_RelatedWords(VARIANT* words) override;
  HRESULT get_Topics(VARIANT* topics) override;
  HRESULT get_Clusters(VARIANT* clusters) override;
  HRESULT get_Passages(VARIANT* passages) override;
  HRESULT get_SpellCorrected(BSTR* query) override;
  HRESULT get_SpellCorrectedNoMarkup(BSTR* query) override;

 protected:
  explicit SearchResultsObject(SearchResultsContent&& content);
  ~SearchResultsObject() = default;

 private:
  const SearchResultsContent content_;
};

}  // namespace Toveld
