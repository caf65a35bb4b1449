/*
 * Answers a finished search's getters from one content struct, which is moved in at construction
 * and const from then on, so no getter takes a lock. Texts and arrays leave as copies that belong
 * to the caller, while the two recordsets leave as further references to the objects held here.
 * The dispatch table ties the type library's members to these methods, and Face picks the pointer
 * for a requested interface.
 */
#include "server/com/SearchResultsObject.h"

#include <utility>

#include "platform/automation/Variant.h"
#include "server/com/BstrText.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

namespace {

HRESULT CopyText(const WString& text, BSTR* out) {
  if (out == nullptr) return S_OK;
  return NewBstr(text, out);
}

HRESULT CopyArray(SAFEARRAY* array, VARIANT* out) {
  if (out == nullptr) return E_POINTER;
  // Init rather than clear: the caller's VARIANT may hold garbage, and clearing would try to free
  // whatever it seems to contain.
  VariantInit(out);
  SAFEARRAY* copy = nullptr;
  const HRESULT copied = SafeArrayCopy(array, &copy);
  if (FAILED(copied)) return copied;
  // The type tag is set only after the copy has succeeded, so a failed call leaves VT_EMPTY and
  // the caller can still clear the VARIANT.
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = copy;
  return S_OK;
}

}  // namespace

// The exchanges null the source's raw array pointers. Copying them would make both destructors
// destroy the same four arrays.
SearchResultsContent::SearchResultsContent(SearchResultsContent&& other) noexcept
    : numberOfResults(other.numberOfResults),
      query(std::move(other.query)),
      spellCorrected(std::move(other.spellCorrected)),
      spellCorrectedNoMarkup(std::move(other.spellCorrectedNoMarkup)),
      results(std::move(other.results)),
      passages(std::move(other.passages)),
      queryWords(std::exchange(other.queryWords, nullptr)),
      relatedWords(std::exchange(other.relatedWords, nullptr)),
      topics(std::exchange(other.topics, nullptr)),
      clusters(std::exchange(other.clusters, nullptr)) {}

// A moved-from or default content has null arrays here, and destroying null does nothing.
SearchResultsContent::~SearchResultsContent() {
  SafeArrayDestroy(queryWords);
  SafeArrayDestroy(relatedWords);
  SafeArrayDestroy(topics);
  SafeArrayDestroy(clusters);
}

const DispatchTable& SearchResultsObjectTable() {
  using ToveldLib::ISearchResults;
  // Static, like the table built from it, so both are made on the first call and last for every
  // later object.
  static const TypeLibInterface& face = ToveldLibInterface(IID_ISearchResults);
  static const DispatchTable table(
      IID_ISearchResults, face.name, face.help,
      BindMembers(face, {Bind<&ISearchResults::get_query>(), Bind<&ISearchResults::get_QueryWords>(),
                         Bind<&ISearchResults::get_NumResults>(), Bind<&ISearchResults::get_Results>(),
                         Bind<&ISearchResults::get_RelatedWords>(), Bind<&ISearchResults::get_Topics>(),
                         Bind<&ISearchResults::get_Clusters>(), Bind<&ISearchResults::get_Passages>(),
                         Bind<&ISearchResults::get_SpellCorrected>(),
                         Bind<&ISearchResults::get_SpellCorrectedNoMarkup>()}));
  return table;
}

SearchResultsObject::SearchResultsObject(SearchResultsContent&& content) : content_(std::move(content)) {}

void* SearchResultsObject::Face(REFIID iid) {
  // The cast comes before the conversion to void*, because the caller will use the address as an
  // ISearchResults vtable pointer.
  if (iid == IID_ISearchResults || iid == IID_IDispatch) return static_cast<ToveldLib::ISearchResults*>(this);
  return nullptr;
}

HRESULT SearchResultsObject::get_query(BSTR* query) { return CopyText(content_.query, query); }

HRESULT SearchResultsObject::get_QueryWords(VARIANT* words) { return CopyArray(content_.queryWords, words); }

HRESULT SearchResultsObject::get_NumResults(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = content_.numberOfResults;
  return S_OK;
}

HRESULT SearchResultsObject::get_Results(Recordset** results) {
  if (results == nullptr) return E_POINTER;
  *results = content_.results.get();
  // This reference is the caller's to release. Without a results recordset the caller gets null
  // and still S_OK.
  if (*results != nullptr) (*results)->AddRef();
  return S_OK;
}

HRESULT SearchResultsObject::get_RelatedWords(VARIANT* words) { return CopyArray(content_.relatedWords, words); }

HRESULT SearchResultsObject::get_Topics(VARIANT* topics) { return CopyArray(content_.topics, topics); }

HRESULT SearchResultsObject::get_Clusters(VARIANT* clusters) { return CopyArray(content_.clusters, clusters); }

HRESULT SearchResultsObject::get_Passages(VARIANT* passages) {
  if (passages == nullptr) return E_POINTER;
  VariantInit(passages);
  if (!content_.passages) return S_OK;
  // The in-memory recordsets have no late-bound face; they are handed out
  // as their IUnknown then.
  IDispatch* face = nullptr;
  // QueryInterface has already counted the reference that the VARIANT takes over, so this branch
  // has no AddRef.
  if (SUCCEEDED(content_.passages->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&face)))) {
    passages->vt = VT_DISPATCH;
    passages->pdispVal = face;
    return S_OK;
  }
  // No QueryInterface succeeded on this path, so the reference the VARIANT will release must be
  // added by hand.
  content_.passages->AddRef();
  passages->vt = VT_UNKNOWN;
  passages->punkVal = content_.passages.get();
  return S_OK;
}

HRESULT SearchResultsObject::get_SpellCorrected(BSTR* query) { return CopyText(content_.spellCorrected, query); }

HRESULT SearchResultsObject::get_SpellCorrectedNoMarkup(BSTR* query) {
  return CopyText(content_.spellCorrectedNoMarkup, query);
}

}  // namespace Toveld
