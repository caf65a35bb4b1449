// CollectionFaces: the C++ form of ToveldLib's interfaces ICollection,
// IQuery and ISearchResults, their members in the library's vtable order.
// A crawler is passed as its IDispatch face.
#pragma once

#include <cstdint>

#include "platform/ado/AdoRecordset.h"
#include "platform/automation/Bstr.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/Variant.h"
#include "platform/com/Dispatch.h"
#include "server/com/DocumentFaces.h"
#include "server/typelib/ToveldLibRecords.h"

namespace Toveld::ToveldLib {

// The settings of a search, which a client fills in before it passes the query to
// ICollection::Search; every property is a get and put pair. The order of the members is the
// binary contract: a client calls by vtable slot, so a member put in the middle, moved or dropped
// makes existing clients reach the wrong one.
class IQuery : public IDispatch {
 public:
  virtual HRESULT get_query(BSTR* query) = 0;
  virtual HRESULT put_query(BSTR query) = 0;
  virtual HRESULT get_Filter(BSTR* filter) = 0;
  virtual HRESULT put_Filter(BSTR filter) = 0;
  virtual HRESULT get_Language(int32_t* language) = 0;
  virtual HRESULT put_Language(int32_t language) = 0;
  virtual HRESULT get_SortCriteria(int32_t* criteria) = 0;
  virtual HRESULT put_SortCriteria(int32_t criteria) = 0;
  virtual HRESULT get_sortAttribute(BSTR* attribute) = 0;
  virtual HRESULT put_sortAttribute(BSTR attribute) = 0;
  virtual HRESULT get_QueryType(int32_t* type) = 0;
  virtual HRESULT put_QueryType(int32_t type) = 0;
  virtual HRESULT get_SortDirection(int32_t* direction) = 0;
  virtual HRESULT put_SortDirection(int32_t direction) = 0;
  virtual HRESULT get_wantsTopics(VARIANT_BOOL* wants) = 0;
  virtual HRESULT put_wantsTopics(VARIANT_BOOL wants) = 0;
  // The field of this name in the Query2 record becomes the request's topicFilters in Search2.
  virtual HRESULT get_dimensionFilters(BSTR* filters) = 0;
  virtual HRESULT put_dimensionFilters(BSTR filters) = 0;
  virtual HRESULT get_clusterResults(VARIANT_BOOL* cluster) = 0;
  virtual HRESULT put_clusterResults(VARIANT_BOOL cluster) = 0;
  virtual HRESULT get_numPassagesToReturn(int16_t* count) = 0;
  virtual HRESULT put_numPassagesToReturn(int16_t count) = 0;
  virtual HRESULT get_useThesaurus(VARIANT_BOOL* use) = 0;
  virtual HRESULT put_useThesaurus(VARIANT_BOOL use) = 0;
  virtual HRESULT get_dwFilterID(int32_t* id) = 0;
  virtual HRESULT put_dwFilterID(int32_t id) = 0;
  virtual HRESULT get_dwFilterContext(int32_t* context) = 0;
  virtual HRESULT put_dwFilterContext(int32_t context) = 0;
  virtual HRESULT get_HighlightWords(VARIANT_BOOL* highlight) = 0;
  virtual HRESULT put_HighlightWords(VARIANT_BOOL highlight) = 0;

 protected:
  // Protected and not virtual: a virtual destructor would add to the vtable and break its layout,
  // and clients let go of the object through Release, not delete.
  ~IQuery() = default;
};

// What a search found, read-only for the client. Search and GetRelatedDocuments both hand out this
// face, built from the core's SearchResultSet.
class ISearchResults : public IDispatch {
 public:
  virtual HRESULT get_query(BSTR* query) = 0;
  virtual HRESULT get_QueryWords(VARIANT* words) = 0;
  virtual HRESULT get_NumResults(int32_t* count) = 0;
  virtual HRESULT get_Results(Recordset** results) = 0;
  virtual HRESULT get_RelatedWords(VARIANT* words) = 0;
  virtual HRESULT get_Topics(VARIANT* topics) = 0;
  virtual HRESULT get_Clusters(VARIANT* clusters) = 0;
  virtual HRESULT get_Passages(VARIANT* passages) = 0;
  virtual HRESULT get_SpellCorrected(BSTR* query) = 0;
  virtual HRESULT get_SpellCorrectedNoMarkup(BSTR* query) = 0;

 protected:
  ~ISearchResults() = default;
};

// The vtable fixes the order of the members here as in IQuery, and CollectionObjectTable lists
// them in the same order. A change here has to be made there and in the type library as well.
class ICollection : public IDispatch {
 public:
  virtual HRESULT CloseCollection() = 0;
  virtual HRESULT DisableCollection() = 0;
  virtual HRESULT EnableCollection() = 0;
  virtual HRESULT DeleteCollection() = 0;
  virtual HRESULT GetAllCrawlerStatus(Recordset** status) = 0;
  // The new crawler comes back through the same lookup as GetCrawler, so dataSourceName is also
  // the name to fetch it by later.
  virtual HRESULT CreateCrawler(int16_t type, BSTR dataSourceName, IDispatch** crawler) = 0;
  virtual HRESULT GetCrawler(BSTR name, IDispatch** crawler) = 0;
  virtual HRESULT DeleteCrawler(BSTR name) = 0;
  // startNumber counts from 1; the implementation raises smaller values to 1. The query must be an
  // object that QuerySourceOf recognises, since the request is taken from behind the interface and
  // not through its getters.
  virtual HRESULT Search(IQuery* query, int32_t startNumber, int32_t numResutls, ISearchResults** results) = 0;
  virtual HRESULT get_LogLevel(int32_t* level) = 0;
  virtual HRESULT put_LogLevel(int32_t level) = 0;
  virtual HRESULT GetAllAttributes(Recordset** attributes) = 0;
  virtual HRESULT DeleteAttribute(BSTR name) = 0;
  // The type is a name here: "integer" or "time" in upper or lower case, while other text means a
  // string attribute. AddAttribute2 takes the number instead.
  virtual HRESULT AddAttribute(BSTR name, BSTR searchName, BSTR type, VARIANT_BOOL searchable, VARIANT_BOOL tokenized,
                               VARIANT_BOOL sortable, VARIANT_BOOL returnedWithResults, VARIANT_BOOL dimension) = 0;
  virtual HRESULT get_Description(BSTR* description) = 0;
  virtual HRESULT put_Description(BSTR description) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT PurgeCollection() = 0;
  virtual HRESULT get_NumberOfDocuments(int32_t* count) = 0;
  virtual HRESULT AddStartEnd(BSTR startTag, BSTR endTag) = 0;
  virtual HRESULT RemoveStartEnd(BSTR startTag, BSTR endTag) = 0;
  virtual HRESULT GetStartEndTags(Recordset** tags) = 0;
  virtual HRESULT optimize(VARIANT_BOOL asynchronous) = 0;
  virtual HRESULT get_MaxSearchThreads(int32_t* count) = 0;
  virtual HRESULT put_MaxSearchThreads(int32_t count) = 0;
  virtual HRESULT get_WantRelatedWords(VARIANT_BOOL* want) = 0;
  virtual HRESULT put_WantRelatedWords(VARIANT_BOOL want) = 0;
  virtual HRESULT get_AutoRelatedFeedback(VARIANT_BOOL* feedback) = 0;
  virtual HRESULT put_AutoRelatedFeedback(VARIANT_BOOL feedback) = 0;
  virtual HRESULT Flush(VARIANT_BOOL asynchronous) = 0;
  virtual HRESULT get_UsesSentences(VARIANT_BOOL* uses) = 0;
  virtual HRESULT put_UsesSentences(VARIANT_BOOL uses) = 0;
  virtual HRESULT get_ExtraDataSize(int32_t* size) = 0;
  virtual HRESULT put_ExtraDataSize(int32_t size) = 0;
  virtual HRESULT AddDocument(IDocument* document) = 0;
  virtual HRESULT AddDocument2(IDocument2* document) = 0;
  virtual HRESULT AddAttribute2(BSTR name, BSTR searchName, int32_t type, VARIANT_BOOL searchable,
                                VARIANT_BOOL tokenized, VARIANT_BOOL sortable, VARIANT_BOOL returnedWithResults,
                                VARIANT_BOOL dimension) = 0;
  // The three arrays come together or not at all: all three pointers are required, and none is
  // written when the call fails.
  virtual HRESULT GetWordData(IQuery* query, BSTR url, SAFEARRAY** queryWords, SAFEARRAY** data,
                              SAFEARRAY** dataBuffer) = 0;
  // A search with plain records instead of objects. On success the caller owns the strings and
  // arrays in results; on failure the record is left as it was.
  virtual HRESULT Search2(const Query2* query, int32_t startNumber, int32_t numResutls,
                          QuerySearchResults* results) = 0;
  virtual HRESULT get_Path(BSTR* path) = 0;
  virtual HRESULT MergeCollection(BSTR collectionPath) = 0;
  // Unsigned here but a signed 32-bit number in the core, so a core value of -1 reads as
  // 4294967295.
  virtual HRESULT get_MaxDocumentAge(uint32_t* age) = 0;
  virtual HRESULT put_MaxDocumentAge(uint32_t age) = 0;
  virtual HRESULT get_Languages(VARIANT* languages) = 0;
  virtual HRESULT CreateCategorizationModel(int32_t language) = 0;
  virtual HRESULT CategorizeDocument(IDocument* document, Recordset** results) = 0;
  virtual HRESULT RemoveDocument(BSTR url) = 0;
  virtual HRESULT get_IndexNoiseWords(VARIANT_BOOL* index) = 0;
  virtual HRESULT put_IndexNoiseWords(VARIANT_BOOL index) = 0;
  virtual HRESULT AddPartition(BSTR location) = 0;
  virtual HRESULT ReBalance(VARIANT_BOOL asynchronous) = 0;
  virtual HRESULT DeletePartitions(VARIANT partitionIds, VARIANT_BOOL asynchronous) = 0;
  virtual HRESULT get_Partitions(Recordset** partitions) = 0;
  virtual HRESULT GetAttribute(BSTR name, Recordset** attributes) = 0;
  virtual HRESULT get_ReadOnly(VARIANT_BOOL* readOnly) = 0;
  virtual HRESULT put_ReadOnly(VARIANT_BOOL readOnly) = 0;
  virtual HRESULT get_MinPassageLength(int32_t* length) = 0;
  virtual HRESULT put_MinPassageLength(int32_t length) = 0;
  virtual HRESULT get_MaxPassageLength(int32_t* length) = 0;
  virtual HRESULT put_MaxPassageLength(int32_t length) = 0;
  // An error during the build is reported in ret, with S_OK as the HRESULT, so a caller has to
  // look at both.
  virtual HRESULT BuildCollectionDelta(double lastDocumentModificatinTime, BSTR deltaFile, int32_t* ret) = 0;
  virtual HRESULT ApplyCollectionDelta(BSTR deltaFile) = 0;
  virtual HRESULT get_LastDocumentModificationTime(double* date) = 0;
  virtual HRESULT GetRelatedDocuments(BSTR bstrURL, int32_t numItems, ISearchResults** results) = 0;
  // path and children must be initialised VARIANTs, because their old contents are cleared before
  // the new arrays go in.
  virtual HRESULT GetTopics(int32_t topicId, VARIANT* path, VARIANT* children) = 0;
  virtual HRESULT GetSummary(BSTR bstrURL, int32_t percentOfDocument, VARIANT* summary) = 0;

 protected:
  // Not virtual for the same reason as in IQuery.
  ~ICollection() = default;
};

}  // namespace Toveld::ToveldLib
