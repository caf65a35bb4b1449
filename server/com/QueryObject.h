// QueryObject (CQuery): the COM class query, a client's search request.
// It holds one QueryRequest with the request's defaults; each property
// reads or writes one of its fields, unchecked: a BSTR put stores its
// text (null as empty), a VARIANT_BOOL put is true when not 0 and reads
// back as VARIANT_TRUE or VARIANT_FALSE, numPassagesToReturn stores the
// short sign-extended and reads back its low 16 bits. Getters give
// E_POINTER for a null out pointer and E_OUTOFMEMORY when a text cannot
// be returned; everything else is S_OK.
//
// Faces: IQuery (also IDispatch and IUnknown) and QuerySource, through
// which the collection object takes the request.
//
// Thread-safety: any thread; the request is guarded by the object's lock,
// and a search works on a copy taken when it starts.
#pragma once

#include "platform/com/DispatchImpl.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/Mutex.h"
#include "search/records/SearchRecords.h"
#include "server/com/CollectionFaces.h"
#include "server/com/QuerySource.h"

namespace Toveld {

const DispatchTable& QueryObjectTable();

class QueryObject : public DispatchImpl<ToveldLib::IQuery, &QueryObjectTable>, public QuerySource {
 public:
  using PrimaryInterface = ToveldLib::IQuery;

  void* Face(REFIID iid);

  HRESULT get_query(BSTR* query) override;
  HRESULT put_query(BSTR query) override;
  HRESULT get_Filter(BSTR* filter) override;
  HRESULT put_Filter(BSTR filter) override;
  HRESULT get_Language(int32_t* language) override;
  HRESULT put_Language(int32_t language) override;
  HRESULT get_SortCriteria(int32_t* criteria) override;
  HRESULT put_SortCriteria(int32_t criteria) override;
  HRESULT get_sortAttribute(BSTR* attribute) override;
  HRESULT put_sortAttribute(BSTR attribute) override;
  HRESULT get_QueryType(int32_t* type) override;
  HRESULT put_QueryType(int32_t type) override;
  HRESULT get_SortDirection(int32_t* direction) override;
  HRESULT put_SortDirection(int32_t direction) override;
  HRESULT get_wantsTopics(VARIANT_BOOL* wants) override;
  HRESULT put_wantsTopics(VARIANT_BOOL wants) override;
  HRESULT get_dimensionFilters(BSTR* filters) override;
  HRESULT put_dimensionFilters(BSTR filters) override;
  HRESULT get_clusterResults(VARIANT_BOOL* cluster) override;
  HRESULT put_clusterResults(VARIANT_BOOL cluster) override;
  HRESULT get_numPassagesToReturn(int16_t* count) override;
  HRESULT put_numPassagesToReturn(int16_t count) override;
  HRESULT get_useThesaurus(VARIANT_BOOL* use) override;
  HRESULT put_useThesaurus(VARIANT_BOOL use) override;
  HRESULT get_dwFilterID(int32_t* id) override;
  HRESULT put_dwFilterID(int32_t id) override;
  HRESULT get_dwFilterContext(int32_t* context) override;
  HRESULT put_dwFilterContext(int32_t context) override;
  HRESULT get_HighlightWords(VARIANT_BOOL* highlight) override;
  HRESULT put_HighlightWords(VARIANT_BOOL highlight) override;

  QueryRequest CopyRequest() const override;

 protected:
  QueryObject() = default;
  ~QueryObject() = default;

 private:
  template <typename Field>
  HRESULT Get(const Field QueryRequest::*field, Field* out) const;
  template <typename Field>
  HRESULT Put(Field QueryRequest::*field, Field value);
  HRESULT GetText(const WString QueryRequest::*field, BSTR* out) const;
  HRESULT GetFlag(const bool QueryRequest::*field, VARIANT_BOOL* out) const;

  mutable Mutex mutex_;
  QueryRequest request_;
};

}  // namespace Toveld
