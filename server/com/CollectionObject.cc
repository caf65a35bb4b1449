/*
 * Serves one collection to COM clients: members call the core Collection that the object holds,
 * and the core's results go back as BSTRs, VARIANTs, recordsets, SAFEARRAYs or further COM
 * objects. The usual path is a pointer check, then a body inside Run, where a thrown error becomes
 * an HRESULT with error information. Crawler objects are made under RunCrawlerMember, and a few
 * members catch everything themselves and return a bare code. Searches bring the query into a
 * QueryRequest, run it into a SearchResultSet and convert that set. Deleting the collection and
 * adding a partition go through the collection manager, since they concern its list of
 * collections.
 */
#include "server/com/CollectionObject.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "collections/CollectionManager.h"
#include "crawlers/interfaces/ICrawler.h"
#include "platform/com/ComPtr.h"
#include "runtime/ErrorCodes.h"
#include "search/topics/Topic.h"
#include "search/topics/Topics.h"
#include "server/com/BstrText.h"
#include "server/com/CollectionRecordsets.h"
#include "server/com/ComError.h"
#include "server/com/ComTime.h"
#include "server/com/CrawlerObjects.h"
#include "server/com/DocumentHandoff.h"
#include "server/com/DocumentObject.h"
#include "server/com/MemberFrame.h"
#include "server/com/QuerySource.h"
#include "server/com/RecordArray.h"
#include "server/com/SearchArrays.h"
#include "server/com/SearchResultsBuilder.h"
#include "server/com/TopicPath.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

namespace {

// Passes no source name to the frame. The body returns an HRESULT, so it can also refuse a call
// without throwing, as GetTopics does with E_INVALIDARG.
template <typename Body>
HRESULT Run(Body&& body) {
  return RunMember(IID_ICollection, nullptr, std::forward<Body>(body));
}

// The frame of the members that make crawler objects: a failure other than
// the core's ServerRuntimeError is reported with `message`, without an
// interface.
template <typename Body>
HRESULT RunCrawlerMember(const char16_t* message, Body&& body) noexcept {
  try {
    return body();
  } catch (const ServerRuntimeError& error) {
    // Reporting can throw as well, and this function is noexcept, so an exception that left it
    // would end the process. If the report fails, the client still gets the code, without the
    // message.
    try {
      return ReportMemberError(IID_ICollection, nullptr, error.message, ServerErrorResult(error.code));
    } catch (...) {
      return ServerErrorResult(error.code);
    }
  } catch (...) {
    // The empty GUID stands for no interface. What was thrown is unknown at this point, so the
    // client gets the fixed message of the member.
    try {
      return ReportMemberError(GUID{}, nullptr, message, DISP_E_EXCEPTION);
    } catch (...) {
      return DISP_E_EXCEPTION;
    }
  }
}

// VARIANT_TRUE is -1, not 1. A bool converted directly would give 1, and a client that compares
// with VARIANT_TRUE would take it for false.
VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Returned from the body of a search rather than thrown, so the frame passes the code on and the
// message set here stays in place.
HRESULT CollectionIsEmpty() {
  return ReportMemberError(GUID{}, nullptr, u"Collection is Empty", DISP_E_EXCEPTION);
}

// Result numbers start at 1: -5 and 0 both become 1, while 7 stays 7.
int32_t SearchStart(int32_t startNumber) { return startNumber < 1 ? 1 : startNumber; }

// Fills the record array `*array` of `count` records through `fill`.
template <typename Record, typename Fill>
void FillRecords(SAFEARRAY** array, const GUID& record, size_t count, Fill&& fill) {
  // The array is stored in the caller's variable before the first record is filled. If fill
  // throws, the caller finds the partly filled array there and has to destroy it, as Search2 does
  // through Discard and GetWordData in its catch block.
  ThrowIfFailed(MakeRecordArray(array, record, static_cast<uint32_t>(count)));
  void* data = nullptr;
  ThrowIfFailed(SafeArrayAccessData(*array, &data));
  auto* records = static_cast<Record*>(data);
  try {
    for (size_t i = 0; i < count; ++i) fill(records[i], i);
  } catch (...) {
    // The lock has to go before the exception leaves, because SafeArrayDestroy refuses an array
    // that is still locked and the caller's cleanup would then free nothing.
    SafeArrayUnaccessData(*array);
    throw;
  }
  SafeArrayUnaccessData(*array);
}

// The throwing counterpart of NewBstr, for places inside a fill callback where no HRESULT can be
// returned. Empty text gives a BSTR of length 0, not null, so null can only mean that the
// allocation failed.
BSTR NewText(const WString& text) {
  BSTR copy = SysAllocString(text.c_str());
  if (copy == nullptr) throw ComError{E_OUTOFMEMORY};
  return copy;
}

}  // namespace

// Built once, on the first call, and shared by all collection objects. The list has to keep the
// order of ICollection, since the entries themselves carry no names.
const DispatchTable& CollectionObjectTable() {
  using ToveldLib::ICollection;
  static const TypeLibInterface& face = ToveldLibInterface(IID_ICollection);
  static const DispatchTable table(
      IID_ICollection, face.name, face.help,
      BindMembers(
          face,
          {Bind<&ICollection::CloseCollection>(),           Bind<&ICollection::DisableCollection>(),
           Bind<&ICollection::EnableCollection>(),          Bind<&ICollection::DeleteCollection>(),
           Bind<&ICollection::GetAllCrawlerStatus>(),       Bind<&ICollection::CreateCrawler>(),
           Bind<&ICollection::GetCrawler>(),                Bind<&ICollection::DeleteCrawler>(),
           Bind<&ICollection::Search>(),                    Bind<&ICollection::get_LogLevel>(),
           Bind<&ICollection::put_LogLevel>(),              Bind<&ICollection::GetAllAttributes>(),
           Bind<&ICollection::DeleteAttribute>(),           Bind<&ICollection::AddAttribute>(),
           Bind<&ICollection::get_Description>(),           Bind<&ICollection::put_Description>(),
           Bind<&ICollection::get_Name>(),                  Bind<&ICollection::PurgeCollection>(),
           Bind<&ICollection::get_NumberOfDocuments>(),     Bind<&ICollection::AddStartEnd>(),
           Bind<&ICollection::RemoveStartEnd>(),            Bind<&ICollection::GetStartEndTags>(),
           Bind<&ICollection::optimize>(),                  Bind<&ICollection::get_MaxSearchThreads>(),
           Bind<&ICollection::put_MaxSearchThreads>(),      Bind<&ICollection::get_WantRelatedWords>(),
           Bind<&ICollection::put_WantRelatedWords>(),      Bind<&ICollection::get_AutoRelatedFeedback>(),
           Bind<&ICollection::put_AutoRelatedFeedback>(),   Bind<&ICollection::Flush>(),
           Bind<&ICollection::get_UsesSentences>(),         Bind<&ICollection::put_UsesSentences>(),
           Bind<&ICollection::get_ExtraDataSize>(),         Bind<&ICollection::put_ExtraDataSize>(),
           Bind<&ICollection::AddDocument>(),               Bind<&ICollection::AddDocument2>(),
           Bind<&ICollection::AddAttribute2>(),             Bind<&ICollection::GetWordData>(),
           Bind<&ICollection::Search2>(),                   Bind<&ICollection::get_Path>(),
           Bind<&ICollection::MergeCollection>(),           Bind<&ICollection::get_MaxDocumentAge>(),
           Bind<&ICollection::put_MaxDocumentAge>(),        Bind<&ICollection::get_Languages>(),
           Bind<&ICollection::CreateCategorizationModel>(), Bind<&ICollection::CategorizeDocument>(),
           Bind<&ICollection::RemoveDocument>(),            Bind<&ICollection::get_IndexNoiseWords>(),
           Bind<&ICollection::put_IndexNoiseWords>(),       Bind<&ICollection::AddPartition>(),
           Bind<&ICollection::ReBalance>(),                 Bind<&ICollection::DeletePartitions>(),
           Bind<&ICollection::get_Partitions>(),            Bind<&ICollection::GetAttribute>(),
           Bind<&ICollection::get_ReadOnly>(),              Bind<&ICollection::put_ReadOnly>(),
           Bind<&ICollection::get_MinPassageLength>(),      Bind<&ICollection::put_MinPassageLength>(),
           Bind<&ICollection::get_MaxPassageLength>(),      Bind<&ICollection::put_MaxPassageLength>(),
           Bind<&ICollection::BuildCollectionDelta>(),      Bind<&ICollection::ApplyCollectionDelta>(),
           Bind<&ICollection::get_LastDocumentModificationTime>(), Bind<&ICollection::GetRelatedDocuments>(),
           Bind<&ICollection::GetTopics>(),                 Bind<&ICollection::GetSummary>()}));
  return table;
}

// Takes over the reference, so the core collection lives at least as long as this object, even
// when a client closes or deletes the collection in the meantime. The reference must not be null:
// the members use it without a check.
CollectionObject::CollectionObject(Ref<Collection> collection) : collection_(std::move(collection)) {}

// Returns the address of the base that belongs to the interface asked for; the bases lie at
// different addresses, so the casts matter. IDispatch shares the vtable of ICollection, and null
// means that the interface is not offered here.
void* CollectionObject::Face(REFIID iid) {
  if (iid == IID_ICollection || iid == IID_IDispatch) return static_cast<ToveldLib::ICollection*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

// State.

HRESULT CollectionObject::CloseCollection() {
  return Run([&] {
    collection_->CloseCollection();
    return S_OK;
  });
}

HRESULT CollectionObject::DisableCollection() {
  return Run([&] {
    collection_->DisableCollection();
    return S_OK;
  });
}

HRESULT CollectionObject::EnableCollection() {
  return Run([&] {
    collection_->EnableCollection();
    return S_OK;
  });
}

HRESULT CollectionObject::DeleteCollection() {
  return Run([&] {
    // As the manager's delete: the collection is unlisted and logged too.
    CollectionManager::Instance().DeleteCollection(*collection_);
    return S_OK;
  });
}

// Works on the held collection directly, whereas the manager object's PurgeCollection looks the
// collection up by name.
HRESULT CollectionObject::PurgeCollection() {
  return Run([&] {
    collection_->PurgeCollection();
    return S_OK;
  });
}

// Settings.

HRESULT CollectionObject::get_LogLevel(int32_t* level) {
  if (level == nullptr) return E_POINTER;
  // The number is written once the core has answered, so an exception leaves the caller's variable
  // as it was. The number and flag getters below work the same way; the text getters set their
  // result to null first.
  return Run([&] {
    *level = collection_->GetLogLevel();
    return S_OK;
  });
}

HRESULT CollectionObject::put_LogLevel(int32_t level) {
  return Run([&] {
    collection_->SetLogLevel(level);
    return S_OK;
  });
}

HRESULT CollectionObject::get_Description(BSTR* description) {
  if (description == nullptr) return E_POINTER;
  *description = nullptr;
  // NewBstr's E_OUTOFMEMORY is the return value of the body and reaches the client through the
  // frame, with the result null.
  return Run([&] { return NewBstr(collection_->GetDescription(), description); });
}

// A null BSTR becomes empty text, so passing null sets an empty description and is no error.
HRESULT CollectionObject::put_Description(BSTR description) {
  return Run([&] {
    collection_->SetDescription(BstrText(description));
    return S_OK;
  });
}

HRESULT CollectionObject::get_Name(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  return Run([&] { return NewBstr(collection_->GetName(), name); });
}

HRESULT CollectionObject::get_Path(BSTR* path) {
  if (path == nullptr) return E_POINTER;
  *path = nullptr;
  return Run([&] { return NewBstr(collection_->GetPath(), path); });
}

// Counts the documents of all languages together, the same count that the searches use to tell
// whether the collection is empty.
HRESULT CollectionObject::get_NumberOfDocuments(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  return Run([&] {
    *count = collection_->GetNumberOfDocuments(kLanguageAll);
    return S_OK;
  });
}

HRESULT CollectionObject::get_MaxSearchThreads(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  return Run([&] {
    *count = collection_->GetMaxSearchThreads();
    return S_OK;
  });
}

HRESULT CollectionObject::put_MaxSearchThreads(int32_t count) {
  return Run([&] {
    collection_->SetMaxSearchThreads(count);
    return S_OK;
  });
}

HRESULT CollectionObject::get_WantRelatedWords(VARIANT_BOOL* want) {
  if (want == nullptr) return E_POINTER;
  return Run([&] {
    *want = Flag(collection_->GetWantRelatedWords());
    return S_OK;
  });
}

HRESULT CollectionObject::put_WantRelatedWords(VARIANT_BOOL want) {
  return Run([&] {
    // Flags from the client are tested against 0 and not against VARIANT_TRUE, so 1 and -1 both
    // switch the setting on.
    collection_->SetWantRelatedWords(want != 0);
    return S_OK;
  });
}

HRESULT CollectionObject::get_AutoRelatedFeedback(VARIANT_BOOL* feedback) {
  if (feedback == nullptr) return E_POINTER;
  return Run([&] {
    *feedback = Flag(collection_->GetAutoRelatedFeedback());
    return S_OK;
  });
}

HRESULT CollectionObject::put_AutoRelatedFeedback(VARIANT_BOOL feedback) {
  return Run([&] {
    collection_->SetAutoRelatedFeedback(feedback != 0);
    return S_OK;
  });
}

HRESULT CollectionObject::get_UsesSentences(VARIANT_BOOL* uses) {
  if (uses == nullptr) return E_POINTER;
  return Run([&] {
    *uses = Flag(collection_->GetUsesSentences());
    return S_OK;
  });
}

HRESULT CollectionObject::put_UsesSentences(VARIANT_BOOL uses) {
  return Run([&] {
    collection_->SetUsesSentences(uses != 0);
    return S_OK;
  });
}

HRESULT CollectionObject::get_ExtraDataSize(int32_t* size) {
  if (size == nullptr) return E_POINTER;
  return Run([&] {
    *size = collection_->GetExtraDataSize();
    return S_OK;
  });
}

HRESULT CollectionObject::put_ExtraDataSize(int32_t size) {
  return Run([&] {
    collection_->SetExtraDataSize(size);
    return S_OK;
  });
}

// The interface is unsigned and the core signed, so the bits are kept and only the reading
// changes: a core value of -1 comes out as 4294967295.
HRESULT CollectionObject::get_MaxDocumentAge(uint32_t* age) {
  if (age == nullptr) return E_POINTER;
  return Run([&] {
    *age = static_cast<uint32_t>(collection_->GetMaxDocumentAge());
    return S_OK;
  });
}

HRESULT CollectionObject::put_MaxDocumentAge(uint32_t age) {
  return Run([&] {
    // The reverse of the cast in get_MaxDocumentAge: 4294967295 from the client becomes -1 in the
    // core, so a value that was read can be written back unchanged.
    collection_->SetMaxDocumentAge(static_cast<int32_t>(age));
    return S_OK;
  });
}

HRESULT CollectionObject::get_IndexNoiseWords(VARIANT_BOOL* index) {
  if (index == nullptr) return E_POINTER;
  return Run([&] {
    *index = Flag(collection_->GetIndexNoiseWords());
    return S_OK;
  });
}

HRESULT CollectionObject::put_IndexNoiseWords(VARIANT_BOOL index) {
  return Run([&] {
    collection_->SetIndexNoiseWords(index != 0);
    return S_OK;
  });
}

HRESULT CollectionObject::get_ReadOnly(VARIANT_BOOL* readOnly) {
  if (readOnly == nullptr) return E_POINTER;
  return Run([&] {
    *readOnly = Flag(collection_->GetReadOnly());
    return S_OK;
  });
}

HRESULT CollectionObject::put_ReadOnly(VARIANT_BOOL readOnly) {
  return Run([&] {
    collection_->SetReadOnly(readOnly != 0);
    return S_OK;
  });
}

HRESULT CollectionObject::get_MinPassageLength(int32_t* length) {
  if (length == nullptr) return E_POINTER;
  return Run([&] {
    *length = collection_->GetMinPassageLength();
    return S_OK;
  });
}

HRESULT CollectionObject::put_MinPassageLength(int32_t length) {
  return Run([&] {
    collection_->SetMinPassageLength(length);
    return S_OK;
  });
}

HRESULT CollectionObject::get_MaxPassageLength(int32_t* length) {
  if (length == nullptr) return E_POINTER;
  return Run([&] {
    *length = collection_->GetMaxPassageLength();
    return S_OK;
  });
}

HRESULT CollectionObject::put_MaxPassageLength(int32_t length) {
  return Run([&] {
    collection_->SetMaxPassageLength(length);
    return S_OK;
  });
}

// The core's time goes out as a date in a double. BuildCollectionDelta converts with the opposite
// function, DateToTime, so both members use the same form of date.
HRESULT CollectionObject::get_LastDocumentModificationTime(double* date) {
  if (date == nullptr) return E_POINTER;
  return Run([&] {
    *date = TimeToDate(collection_->GetLastDocumentModificationTime());
    return S_OK;
  });
}

// Documents and index.

HRESULT CollectionObject::AddStartEnd(BSTR startTag, BSTR endTag) {
  return Run([&] {
    // A null tag arrives in the core as empty text; neither tag is checked here. RemoveStartEnd
    // treats its tags the same way, so a pair is removed with the arguments it was added with.
    collection_->AddStartEnd(BstrText(startTag), BstrText(endTag));
    return S_OK;
  });
}

HRESULT CollectionObject::RemoveStartEnd(BSTR startTag, BSTR endTag) {
  return Run([&] {
    collection_->RemoveStartEnd(BstrText(startTag), BstrText(endTag));
    return S_OK;
  });
}

HRESULT CollectionObject::optimize(VARIANT_BOOL asynchronous) {
  return Run([&] {
    collection_->Optimize(asynchronous != 0);
    return S_OK;
  });
}

HRESULT CollectionObject::Flush(VARIANT_BOOL asynchronous) {
  return Run([&] {
    collection_->Flush(asynchronous != 0);
    return S_OK;
  });
}

// Accepts a document only if HandoffOf finds the hand-over side behind the interface; otherwise
// the call ends with E_INVALIDARG before the collection is touched.
HRESULT CollectionObject::AddDocument(ToveldLib::IDocument* document) {
  DocumentHandoff* handoff = HandoffOf(document);
  if (handoff == nullptr) return E_INVALIDARG;
  return Run([&] {
    // HandOff calls back with the core document and receives the result of the collection's
    // AddDocument. That keeps the decision about the document after the hand-over in the document
    // object, so the core document should not be fetched and added around it.
    handoff->HandOff([&](IDocumentBase* core) { return collection_->AddDocument(core); });
    return S_OK;
  });
}

// Differs from AddDocument in the interface of the argument; both end in the same core call.
HRESULT CollectionObject::AddDocument2(ToveldLib::IDocument2* document) {
  DocumentHandoff* handoff = HandoffOf(document);
  if (handoff == nullptr) return E_INVALIDARG;
  return Run([&] {
    handoff->HandOff([&](IDocumentBase* core) { return collection_->AddDocument(core); });
    return S_OK;
  });
}

HRESULT CollectionObject::RemoveDocument(BSTR url) {
  // Null is refused here because it would otherwise turn into an empty URL. The check stands
  // outside the frame, so E_POINTER comes without error information.
  if (url == nullptr) return E_POINTER;
  return Run([&] {
    collection_->RemoveDocument(BstrText(url));
    return S_OK;
  });
}

HRESULT CollectionObject::MergeCollection(BSTR collectionPath) {
  if (collectionPath == nullptr) return E_POINTER;
  return Run([&] {
    collection_->MergeCollection(BstrText(collectionPath));
    return S_OK;
  });
}

// Does not use the frame: whatever the core throws, the client sees E_FAIL and gets no message.
HRESULT CollectionObject::CreateCategorizationModel(int32_t language) {
  try {
    collection_->CreateCategorizationModel(language);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CollectionObject::AddPartition(BSTR location) {
  return Run([&] {
    // The manager knows which folders the other collections use.
    CollectionManager::Instance().AddPartition(*collection_, BstrText(location));
    return S_OK;
  });
}

HRESULT CollectionObject::ReBalance(VARIANT_BOOL asynchronous) {
  return Run([&] {
    collection_->Rebalance(asynchronous != 0);
    return S_OK;
  });
}

// A failure inside the build does not show in the HRESULT. If the date conversion or the core
// throws, the call still returns S_OK and ret is 2, so the client has to read ret; E_POINTER for a
// null ret is the one failure code here.
HRESULT CollectionObject::BuildCollectionDelta(double lastDocumentModificatinTime, BSTR deltaFile, int32_t* ret) {
  if (ret == nullptr) return E_POINTER;
  try {
    *ret = collection_->BuildCollectionDelta(DateToTime(lastDocumentModificatinTime), BstrText(deltaFile));
  } catch (...) {
    *ret = 2;
  }
  return S_OK;
}

HRESULT CollectionObject::ApplyCollectionDelta(BSTR deltaFile) {
  return Run([&] {
    collection_->ApplyCollectionDelta(BstrText(deltaFile));
    return S_OK;
  });
}

// Searches.

HRESULT CollectionObject::Search(ToveldLib::IQuery* query, int32_t startNumber, int32_t numResutls,
                                 ToveldLib::ISearchResults** results) {
  if (results == nullptr) return E_POINTER;
  *results = nullptr;
  // Gets at the request behind the client's query object. An object without one gives null and
  // ends the call with E_INVALIDARG, with results already null.
  const QuerySource* source = QuerySourceOf(query);
  if (source == nullptr) return E_INVALIDARG;
  return Run([&] {
    // The search works on its own copy, so a client that changes the query object during the
    // search does not affect it.
    const QueryRequest request = source->CopyRequest();
    // An empty collection ends in an error with a message, not in an empty result. The test comes
    // before the search, so the query text is not looked at in that case.
    if (collection_->GetNumberOfDocuments(kLanguageAll) == 0) return CollectionIsEmpty();
    SearchResultSet found;
    collection_->Search(request, SearchStart(startNumber), numResutls, found);
    // The passage count comes from the request, because the result set alone does not tell the
    // builder how many the client asked for.
    return BuildSearchResults(*collection_, found, request.numPassages, results);
  });
}

// The same search as Search, with a plain record in place of the query object and one for the
// results. The request is put together field by field, so a new field in QueryRequest that clients
// should reach has to be copied here too.
HRESULT CollectionObject::Search2(const ToveldLib::Query2* query, int32_t startNumber, int32_t numResutls,
                                  ToveldLib::QuerySearchResults* results) {
  if (query == nullptr || results == nullptr) return E_POINTER;
  return Run([&] {
    QueryRequest request;
    request.query = BstrText(query->query);
    request.filters = BstrText(query->filters);
    request.sortAttribute = BstrText(query->sortAttribute);
    // The record calls them dimension filters, the core topic filters; the text is passed on
    // unchanged.
    request.topicFilters = BstrText(query->dimensionFilters);
    request.language = query->queryLanguage;
    request.sortCriteria = query->SortCriteria;
    request.queryType = query->type;
    request.sortDirection = query->SortDirection;
    request.filterID = query->filterId;
    request.filterContext = query->filterContext;
    // The record holds these flags as numbers; any value but 0 is true.
    request.wantsTopics = query->wantsTopics != 0;
    request.clusterResults = query->clusterResults != 0;
    request.useThesaurus = query->useThesaurus != 0;
    request.numPassages = query->numPassagesToReturn;
    if (collection_->GetNumberOfDocuments(kLanguageAll) == 0) return CollectionIsEmpty();
    SearchResultSet found;
    collection_->Search(request, SearchStart(startNumber), numResutls, found);

    // Built aside, so that a failure leaves the caller's record untouched.
    ToveldLib::QuerySearchResults made{};
    // Frees the half-built record on every way out until keep is set. It holds a reference to
    // made, so it sees the fields that are filled in later. The record starts out zeroed, and
    // SysFreeString and SafeArrayDestroy accept null, so fields not reached yet need no test.
    struct Discard {
      ToveldLib::QuerySearchResults& record;
      bool keep = false;
      ~Discard() {
        if (keep) return;
        SysFreeString(record.query);
        SafeArrayDestroy(record.RelatedWords);
        SafeArrayDestroy(record.QueryWords);
        SafeArrayDestroy(record.Results);
        SafeArrayDestroy(record.topicInfo);
      }
    } discard{made};
    // The total as the core reports it. The array of hits is sized by found.results instead, so
    // the two numbers need not be equal.
    made.NumResults = found.numberOfResults;
    made.query = NewText(found.query);
    made.RelatedWords = StringArray(found.relatedWords);
    made.QueryWords = StringArray(found.queryWords);
    made.topicInfo = TopicArray(found);
    // Results is filled in place, so if a hit fails halfway, Discard finds the array with the
    // records made so far.
    FillRecords<ToveldLib::Result>(
        &made.Results, GUID_Result, found.results.size(), [&](ToveldLib::Result& record, size_t i) {
          const ResultHit& hit = found.results[i];
          record.score = hit.score;
          record.bestPassages = StringArray(hit.passage);
          // The inner array hangs on the outer record as soon as it is made. It then belongs to
          // Results, and destroying Results clears the records together with their strings and
          // inner arrays.
          FillRecords<ToveldLib::DocAttribute>(&record.attributes, GUID_DocAttribute, hit.attributes.size(),
                                               [&](ToveldLib::DocAttribute& attribute, size_t j) {
                                                 const Ref<DocAttribute>& value = hit.attributes[j];
                                                 // A null attribute keeps its place as a record with
                                                 // empty name, empty value and type 0, so the number
                                                 // of records equals the number of attributes of the
                                                 // hit.
                                                 attribute.Name = NewText(value ? value->name : WString());
                                                 attribute.value = NewText(value ? value->value : WString());
                                                 attribute.type = value ? value->type : 0;
                                               });
        });
    // Has to be set by the time the record is handed over. The assignment below copies just the
    // pointers, so without keep the destructor would free the strings and arrays the client has
    // received.
    discard.keep = true;
    *results = made;
    return S_OK;
  });
}

HRESULT CollectionObject::GetRelatedDocuments(BSTR bstrURL, int32_t numItems, ToveldLib::ISearchResults** results) {
  if (results == nullptr) return E_POINTER;
  *results = nullptr;
  return Run([&] {
    SearchResultSet found;
    collection_->GetRelatedDocuments(BstrText(bstrURL), found, numItems);
    // There is no query request behind this search, so the passage count is 0. The empty
    // collection is not tested separately either; the core decides what an unknown URL or an empty
    // index gives.
    return BuildSearchResults(*collection_, found, 0, results);
  });
}

HRESULT CollectionObject::GetWordData(ToveldLib::IQuery* query, BSTR url, SAFEARRAY** queryWords, SAFEARRAY** data,
                                      SAFEARRAY** dataBuffer) {
  // All three pointers are needed, since the call fills them together. They are not set to null
  // here; the client's variables keep their values when the call fails.
  if (queryWords == nullptr || data == nullptr || dataBuffer == nullptr) return E_POINTER;
  const QuerySource* source = QuerySourceOf(query);
  if (source == nullptr) return E_INVALIDARG;
  return Run([&] {
    const QueryRequest request = source->CopyRequest();
    std::vector<WString> words;
    std::vector<WordDataPair> pairs;
    std::vector<uint8_t> bytes;
    collection_->GetWordData(request, BstrText(url), words, pairs, bytes);

    // Stands before the try block because nothing else exists yet that would have to be freed if
    // it throws. The other two start as null so that the catch block can destroy them whether they
    // were made or not.
    SAFEARRAY* wordArray = StringArray(words);
    SAFEARRAY* pairArray = nullptr;
    SAFEARRAY* byteArray = nullptr;
    try {
      FillRecords<ToveldLib::WordDataPair>(&pairArray, GUID_WordDataPair, pairs.size(),
                                           [&](ToveldLib::WordDataPair& record, size_t i) {
                                             record.wordIndex = pairs[i].wordIndex;
                                             record.dataOffset = pairs[i].dataOffset;
                                           });
      // The bound is the element count followed by the lowest index: 5 bytes give indexes 0 to 4.
      SAFEARRAYBOUND bound{static_cast<uint32_t>(bytes.size()), 0};
      byteArray = SafeArrayCreate(VT_UI1, 1, &bound);
      if (byteArray == nullptr) throw ComError{E_OUTOFMEMORY};
      // With no bytes the client still gets an array, of 0 elements, and there is nothing to lock
      // or copy.
      if (!bytes.empty()) {
        void* target = nullptr;
        ThrowIfFailed(SafeArrayAccessData(byteArray, &target));
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(target));
        SafeArrayUnaccessData(byteArray);
      }
    } catch (...) {
      // The arrays are still owned here, as the out pointers are set after the last step that can
      // fail. Destroying a null array does nothing.
      SafeArrayDestroy(wordArray);
      SafeArrayDestroy(pairArray);
      SafeArrayDestroy(byteArray);
      throw;
    }
    *queryWords = wordArray;
    *data = pairArray;
    *dataBuffer = byteArray;
    return S_OK;
  });
}

// Attributes.

HRESULT CollectionObject::GetAllAttributes(Recordset** attributes) {
  if (attributes == nullptr) return E_POINTER;
  *attributes = nullptr;
  return Run([&] {
    std::vector<Ref<AttributeDefinition>> definitions;
    collection_->GetAllAttributes(definitions);
    // Sorted by name so that the rows come in a fixed order, whatever order the core lists them
    // in. The comparison follows the references, so none of them may be null.
    std::sort(definitions.begin(), definitions.end(),
              [](const Ref<AttributeDefinition>& a, const Ref<AttributeDefinition>& b) { return a->name < b->name; });
    AttributeRecordset(definitions, attributes);
    return S_OK;
  });
}

HRESULT CollectionObject::GetAttribute(BSTR name, Recordset** attributes) {
  if (attributes == nullptr) return E_POINTER;
  *attributes = nullptr;
  return Run([&] {
    // A list of one definition, so the client gets the same columns as from GetAllAttributes.
    AttributeRecordset({collection_->GetAttribute(BstrText(name))}, attributes);
    return S_OK;
  });
}

HRESULT CollectionObject::DeleteAttribute(BSTR name) {
  return Run([&] {
    collection_->DeleteAttribute(BstrText(name));
    return S_OK;
  });
}

HRESULT CollectionObject::AddAttribute(BSTR name, BSTR searchName, BSTR type, VARIANT_BOOL searchable,
                                       VARIANT_BOOL tokenized, VARIANT_BOOL sortable,
                                       VARIANT_BOOL returnedWithResults, VARIANT_BOOL dimension) {
  // Lower case first, so "Integer" and "INTEGER" both match. Other text, and a null type, leaves
  // the number at string: "Time" becomes kAttributeTime, while "date" becomes kAttributeString
  // without an error.
  const WString typeName = ToLower(BstrText(type));
  int32_t number = kAttributeString;
  if (typeName == u"integer") number = kAttributeInteger;
  if (typeName == u"time") number = kAttributeTime;
  return AddAttribute2(name, searchName, number, searchable, tokenized, sortable, returnedWithResults, dimension);
}

HRESULT CollectionObject::AddAttribute2(BSTR name, BSTR searchName, int32_t type, VARIANT_BOOL searchable,
                                        VARIANT_BOOL tokenized, VARIANT_BOOL sortable,
                                        VARIANT_BOOL returnedWithResults, VARIANT_BOOL dimension) {
  return Run([&] {
    const WString attribute = BstrText(name);
    WString search = BstrText(searchName);
    // A searchable attribute needs a name to search by, so its own name fills in: "Author" with no
    // search name is searched as "Author". If the attribute is not searchable, the empty name is
    // passed on as it is.
    if (searchable != 0 && search.empty()) search = attribute;
    // The core takes the flags in another order than the interface: returned, sortable, tokenized,
    // then the type and the dimension flag. All are bools, so the compiler would not notice a
    // swap.
    collection_->AddAttribute2(attribute, search, returnedWithResults != 0, sortable != 0, tokenized != 0, type,
                               dimension != 0);
    return S_OK;
  });
}

// Crawlers.

HRESULT CollectionObject::GetAllCrawlerStatus(Recordset** status) {
  if (status == nullptr) return E_POINTER;
  *status = nullptr;
  return Run([&] {
    std::vector<CrawlerInfo> crawlers;
    collection_->GetAllCrawlerStatus(crawlers);
    CrawlerStatusRecordset(crawlers, status);
    return S_OK;
  });
}

HRESULT CollectionObject::CreateCrawler(int16_t type, BSTR dataSourceName, IDispatch** crawler) {
  if (crawler == nullptr) return E_POINTER;
  *crawler = nullptr;
  // Creating and fetching are two steps, each with its own message. The crawler is then looked up
  // under the name it was created with, so the client gets its object by the same path as from
  // GetCrawler.
  const HRESULT created = RunCrawlerMember(u"Couldn't create directory crawler", [&] {
    collection_->CreateCrawler(type, BstrText(dataSourceName));
    return S_OK;
  });
  if (FAILED(created)) return created;
  return GetCrawler(dataSourceName, crawler);
}

HRESULT CollectionObject::GetCrawler(BSTR name, IDispatch** crawler) {
  if (crawler == nullptr) return E_POINTER;
  *crawler = nullptr;
  return RunCrawlerMember(u"Couldn't create crawler", [&] {
    const WString crawlerName = BstrText(name);
    const Ref<ICrawler> core = collection_->GetCrawler(crawlerName);
    // A table entry whose crawler could not be loaded has nothing to serve.
    if (!core) throw ServerRuntimeError(kErrorNoSuchCrawler, crawlerName);
    // CreateCrawlerObject delivers the ICrawler face; the assignment below turns it into the
    // IDispatch pointer the client expects. The reference it carries passes to the client.
    ToveldLib::ICrawler* face = nullptr;
    // Thrown rather than returned, so that the crawler frame reports the failure with its message.
    ThrowIfFailed(CreateCrawlerObject(core, &face));
    *crawler = face;
    return S_OK;
  });
}

HRESULT CollectionObject::DeleteCrawler(BSTR name) {
  return Run([&] {
    collection_->DeleteCrawler(BstrText(name));
    return S_OK;
  });
}

// Lists.

HRESULT CollectionObject::GetStartEndTags(Recordset** tags) {
  if (tags == nullptr) return E_POINTER;
  *tags = nullptr;
  return Run([&] {
    std::vector<StartEndTagPair> pairs;
    collection_->GetStartEndTags(pairs);
    TagRecordset(pairs, tags);
    return S_OK;
  });
}

HRESULT CollectionObject::get_Languages(VARIANT* languages) {
  if (languages == nullptr) return E_POINTER;
  // Frees what the VARIANT held, so the client must pass an initialised one. After a failure
  // further down it is empty; the old value is gone.
  VariantClear(languages);
  return Run([&] {
    std::vector<int32_t> numbers;
    collection_->GetLanguages(numbers);
    // The array goes in before the type. If ShortArray throws, the type is still empty, and the
    // client does not try to free an array that was never stored.
    languages->parray = ShortArray(numbers);
    languages->vt = VT_ARRAY | VT_VARIANT;
    return S_OK;
  });
}

// All refusals and errors are E_FAIL without a message, a null results pointer included.
HRESULT CollectionObject::CategorizeDocument(ToveldLib::IDocument* document, Recordset** results) {
  if (results == nullptr) return E_FAIL;
  *results = nullptr;
  // The core document is reached through the concrete class, so another implementation of
  // IDocument is refused; the cast gives null for a null document as well. Unlike AddDocument, the
  // document is lent for the call and not handed over.
  auto* source = dynamic_cast<DocumentObject*>(document);
  if (source == nullptr) return E_FAIL;
  try {
    std::vector<CategoryScore> categories;
    collection_->CategorizeDocument(source->CoreDocument(), categories);
    CategoryRecordset(categories, results);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CollectionObject::get_Partitions(Recordset** partitions) {
  if (partitions == nullptr) return E_POINTER;
  *partitions = nullptr;
  return Run([&] {
    std::vector<PartitionInformation> list;
    collection_->GetListOfPartitions(list);
    PartitionRecordset(list, partitions);
    return S_OK;
  });
}

HRESULT CollectionObject::DeletePartitions(VARIANT partitionIds, VARIANT_BOOL asynchronous) {
  // Only a reference to a VARIANT that holds a reference to a
  // one-dimensional array of VARIANTs.
  if (partitionIds.vt != (VT_BYREF | VT_VARIANT) || partitionIds.byref == nullptr) return E_FAIL;
  const VARIANT& held = *static_cast<const VARIANT*>(partitionIds.byref);
  if (held.vt != (VT_BYREF | VT_ARRAY | VT_VARIANT) || held.byref == nullptr) return E_FAIL;
  // The inner VARIANT refers to the client's array variable, not to the array itself, so one more
  // step is needed to reach the SAFEARRAY.
  SAFEARRAY* array = *static_cast<SAFEARRAY* const*>(held.byref);
  if (array == nullptr || SafeArrayGetDim(array) != 1) return E_FAIL;

  std::vector<int32_t> ids;
  void* data = nullptr;
  const HRESULT accessed = SafeArrayAccessData(array, &data);
  if (FAILED(accessed)) return accessed;
  const auto* elements = static_cast<const VARIANT*>(data);
  bool allNumbers = true;
  // Counts elements from the start of the data, so the array's lowest index does not matter: an
  // array declared from 1 to 3 is read as elements 0 to 2. The loop stops at the first element
  // that is not a number.
  for (uint32_t i = 0; i < array->rgsabound[0].cElements && allNumbers; ++i) {
    VARIANT id;
    VariantInit(&id);
    // Converts into a local VARIANT and leaves the client's element alone. A text such as "12"
    // counts as the number 12. A converted VT_I4 owns no memory, so it needs no VariantClear.
    allNumbers = SUCCEEDED(VariantChangeType(&id, &elements[i], 0, VT_I4));
    if (allNumbers) ids.push_back(id.lVal);
  }
  // Unlocked before the result is looked at, so that both the refusal and the deletion leave the
  // client's array free.
  SafeArrayUnaccessData(array);
  // One id that is not a number refuses the whole list: deleting only some
  // of the partitions asked for is worse than deleting none.
  if (!allNumbers) return E_FAIL;
  // The checks above run outside the frame and give bare codes; from here on errors carry a
  // message. An array without elements passes the checks and reaches the core as an empty list.
  return Run([&] {
    collection_->DeletePartitions(ids, asynchronous != 0);
    return S_OK;
  });
}

// Topics and summaries.

HRESULT CollectionObject::GetTopics(int32_t topicId, VARIANT* path, VARIANT* children) {
  if (path == nullptr || children == nullptr) return E_POINTER;
  return Run([&] {
    // The collection may have no topics at all, so the reference is tested before the lookup. No
    // topics and an unknown id both end in E_INVALIDARG.
    const Ref<Topics> topics = collection_->GetTopics();
    const Ref<Topic> topic = topics ? topics->FindTopic(topicId) : Ref<Topic>();
    if (!topic) return E_INVALIDARG;

    std::vector<Ref<Topic>> below;
    topic->GetChildren(below);
    std::vector<TopicInformation> childList;
    for (const Ref<Topic>& child : below) childList.push_back({child->GetName(), child->GetId(), 0});

    std::vector<TopicInformation> chain;
    // Checked before the first array is made, so this return has nothing to free.
    if (!TopicPath(*topics, topic, chain)) return E_INVALIDARG;

    SAFEARRAY* pathArray = NameIdArray(chain);
    SAFEARRAY* childArray = nullptr;
    // The first array belongs to nobody yet, so it has to be destroyed by hand if the second
    // cannot be made.
    try {
      childArray = NameIdArray(childList);
    } catch (...) {
      SafeArrayDestroy(pathArray);
      throw;
    }
    // The client's VARIANTs are cleared when both arrays exist, so a failing call leaves the two
    // as they were. From here on nothing can throw, and the arrays pass to the client.
    VariantClear(path);
    VariantClear(children);
    path->vt = VT_ARRAY | VT_VARIANT;
    path->parray = pathArray;
    children->vt = VT_ARRAY | VT_VARIANT;
    children->parray = childArray;
    return S_OK;
  });
}

HRESULT CollectionObject::GetSummary(BSTR bstrURL, int32_t percentOfDocument, VARIANT* summary) {
  if (summary == nullptr) return E_POINTER;
  return Run([&] {
    std::vector<WString> sentences;
    collection_->GetDocumentSummary(BstrText(bstrURL), percentOfDocument, sentences);
    // Made before the VARIANT is cleared, in the same order as in GetTopics: an error in the core
    // or in the conversion leaves the client's old value in place.
    SAFEARRAY* array = WordArray(sentences);
    VariantClear(summary);
    summary->vt = VT_ARRAY | VT_VARIANT;
    summary->parray = array;
    return S_OK;
  });
}

}  // namespace Toveld
