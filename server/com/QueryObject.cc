/*
 * Implements a query object whose properties are the fields of one QueryRequest. Each property is
 * a thin forwarder that names a field by member pointer, and the shared helpers do the null check,
 * the locking and the conversion to or from COM types. Scripting clients reach the same members
 * through the dispatch table, while a search takes the whole request at once through CopyRequest.
 * The mutex covers single accesses only, so a client that sets several properties can have a copy
 * taken between two of them.
 */
#include "server/com/QueryObject.h"

#include "server/com/BstrText.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

// Both statics are built once, on the first call, and C++ makes that initialisation thread-safe.
// The interface description must come first, because the table takes its name, help and member
// list from it. The members are bound as getter and setter pairs, so a new property needs both
// entries here as well as its overrides.
const DispatchTable& QueryObjectTable() {
  using ToveldLib::IQuery;
  static const TypeLibInterface& face = ToveldLibInterface(IID_IQuery);
  static const DispatchTable table(
      IID_IQuery, face.name, face.help,
      BindMembers(face, {Bind<&IQuery::get_query>(),           Bind<&IQuery::put_query>(),
                         Bind<&IQuery::get_Filter>(),          Bind<&IQuery::put_Filter>(),
                         Bind<&IQuery::get_Language>(),        Bind<&IQuery::put_Language>(),
                         Bind<&IQuery::get_SortCriteria>(),    Bind<&IQuery::put_SortCriteria>(),
                         Bind<&IQuery::get_sortAttribute>(),   Bind<&IQuery::put_sortAttribute>(),
                         Bind<&IQuery::get_QueryType>(),       Bind<&IQuery::put_QueryType>(),
                         Bind<&IQuery::get_SortDirection>(),   Bind<&IQuery::put_SortDirection>(),
                         Bind<&IQuery::get_wantsTopics>(),     Bind<&IQuery::put_wantsTopics>(),
                         Bind<&IQuery::get_dimensionFilters>(), Bind<&IQuery::put_dimensionFilters>(),
                         Bind<&IQuery::get_clusterResults>(),  Bind<&IQuery::put_clusterResults>(),
                         Bind<&IQuery::get_numPassagesToReturn>(), Bind<&IQuery::put_numPassagesToReturn>(),
                         Bind<&IQuery::get_useThesaurus>(),    Bind<&IQuery::put_useThesaurus>(),
                         Bind<&IQuery::get_dwFilterID>(),      Bind<&IQuery::put_dwFilterID>(),
                         Bind<&IQuery::get_dwFilterContext>(), Bind<&IQuery::put_dwFilterContext>(),
                         Bind<&IQuery::get_HighlightWords>(),  Bind<&IQuery::put_HighlightWords>()}));
  return table;
}

// The cast matters because the class has two bases: the void pointer must hold the address of the
// IQuery part, not merely that of the whole object. One pointer serves both identifiers, since
// IQuery is itself a dispatch interface. Null means that this class has no such face.
void* QueryObject::Face(REFIID iid) {
  if (iid == IID_IQuery || iid == IID_IDispatch) return static_cast<ToveldLib::IQuery*>(this);
  return nullptr;
}

// The copy is made while the guard is held, so no setter can change a text halfway through it.
QueryRequest QueryObject::CopyRequest() const {
  MutexGuard guard(mutex_);
  return request_;
}

// Field is deduced from both arguments, so the out pointer must have exactly the field's type. A
// property whose COM type differs from its field needs its own getter, as the passage count has.
template <typename Field>
HRESULT QueryObject::Get(const Field QueryRequest::*field, Field* out) const {
  if (out == nullptr) return E_POINTER;
  MutexGuard guard(mutex_);
  *out = request_.*field;
  return S_OK;
}

// The value arrives as a finished object, so a text is converted from its BSTR before the lock is
// taken and is then only moved into place.
template <typename Field>
HRESULT QueryObject::Put(Field QueryRequest::*field, Field value) {
  MutexGuard guard(mutex_);
  request_.*field = std::move(value);
  return S_OK;
}

// The new BSTR is made under the lock because it is built straight from the field, which a
// concurrent setter could otherwise replace.
HRESULT QueryObject::GetText(const WString QueryRequest::*field, BSTR* out) const {
  if (out == nullptr) return E_POINTER;
  MutexGuard guard(mutex_);
  return NewBstr(request_.*field, out);
}

// Converts explicitly because VARIANT_TRUE is -1, whereas a C++ bool would convert to 1.
HRESULT QueryObject::GetFlag(const bool QueryRequest::*field, VARIANT_BOOL* out) const {
  if (out == nullptr) return E_POINTER;
  MutexGuard guard(mutex_);
  *out = request_.*field ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT QueryObject::get_query(BSTR* query) { return GetText(&QueryRequest::query, query); }
HRESULT QueryObject::put_query(BSTR query) { return Put(&QueryRequest::query, BstrText(query)); }
HRESULT QueryObject::get_Filter(BSTR* filter) { return GetText(&QueryRequest::filters, filter); }
HRESULT QueryObject::put_Filter(BSTR filter) { return Put(&QueryRequest::filters, BstrText(filter)); }
HRESULT QueryObject::get_Language(int32_t* language) { return Get(&QueryRequest::language, language); }
HRESULT QueryObject::put_Language(int32_t language) { return Put(&QueryRequest::language, language); }
HRESULT QueryObject::get_SortCriteria(int32_t* criteria) { return Get(&QueryRequest::sortCriteria, criteria); }
HRESULT QueryObject::put_SortCriteria(int32_t criteria) { return Put(&QueryRequest::sortCriteria, criteria); }
HRESULT QueryObject::get_sortAttribute(BSTR* attribute) { return GetText(&QueryRequest::sortAttribute, attribute); }
HRESULT QueryObject::put_sortAttribute(BSTR attribute) {
  return Put(&QueryRequest::sortAttribute, BstrText(attribute));
}
HRESULT QueryObject::get_QueryType(int32_t* type) { return Get(&QueryRequest::queryType, type); }
HRESULT QueryObject::put_QueryType(int32_t type) { return Put(&QueryRequest::queryType, type); }
HRESULT QueryObject::get_SortDirection(int32_t* direction) { return Get(&QueryRequest::sortDirection, direction); }
HRESULT QueryObject::put_SortDirection(int32_t direction) { return Put(&QueryRequest::sortDirection, direction); }
HRESULT QueryObject::get_wantsTopics(VARIANT_BOOL* wants) { return GetFlag(&QueryRequest::wantsTopics, wants); }
// Compares with 0 rather than with VARIANT_TRUE, so a client that passes 1 also sets the flag and
// then reads back -1.
HRESULT QueryObject::put_wantsTopics(VARIANT_BOOL wants) { return Put(&QueryRequest::wantsTopics, wants != 0); }
// The property and its field have different names: dimensionFilters is kept in topicFilters.
HRESULT QueryObject::get_dimensionFilters(BSTR* filters) { return GetText(&QueryRequest::topicFilters, filters); }
HRESULT QueryObject::put_dimensionFilters(BSTR filters) {
  return Put(&QueryRequest::topicFilters, BstrText(filters));
}
HRESULT QueryObject::get_clusterResults(VARIANT_BOOL* cluster) {
  return GetFlag(&QueryRequest::clusterResults, cluster);
}
HRESULT QueryObject::put_clusterResults(VARIANT_BOOL cluster) {
  return Put(&QueryRequest::clusterResults, cluster != 0);
}

// Does not use Get, because the field is 32 bits wide and the out parameter 16.
HRESULT QueryObject::get_numPassagesToReturn(int16_t* count) {
  if (count == nullptr) return E_POINTER;
  MutexGuard guard(mutex_);
  *count = static_cast<int16_t>(request_.numPassages);
  return S_OK;
}

// The cast lets Put deduce one type from the field and the value; a plain int16_t would not
// compile. The sign is kept, so -1 is stored as -1.
HRESULT QueryObject::put_numPassagesToReturn(int16_t count) {
  return Put(&QueryRequest::numPassages, static_cast<int32_t>(count));
}

HRESULT QueryObject::get_useThesaurus(VARIANT_BOOL* use) { return GetFlag(&QueryRequest::useThesaurus, use); }
HRESULT QueryObject::put_useThesaurus(VARIANT_BOOL use) { return Put(&QueryRequest::useThesaurus, use != 0); }
HRESULT QueryObject::get_dwFilterID(int32_t* id) { return Get(&QueryRequest::filterID, id); }
HRESULT QueryObject::put_dwFilterID(int32_t id) { return Put(&QueryRequest::filterID, id); }
HRESULT QueryObject::get_dwFilterContext(int32_t* context) { return Get(&QueryRequest::filterContext, context); }
HRESULT QueryObject::put_dwFilterContext(int32_t context) { return Put(&QueryRequest::filterContext, context); }
HRESULT QueryObject::get_HighlightWords(VARIANT_BOOL* highlight) {
  return GetFlag(&QueryRequest::HighlightWords, highlight);
}
HRESULT QueryObject::put_HighlightWords(VARIANT_BOOL highlight) {
  return Put(&QueryRequest::HighlightWords, highlight != 0);
}

}  // namespace Toveld
