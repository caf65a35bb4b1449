// CollectionObject (CCollection): the COM class collection, the client's
// face of one core collection. It keeps no state of its own: two objects
// over one collection show the same values, and each member converts its
// arguments, calls one operation of the core collection and converts the
// result.
//
// Faces: ICollection (also IDispatch and IUnknown), ISupportErrorInfo (S_OK
// for ICollection only) and IConnectionPointContainer (no connection
// points).
//
// Members run in the member frame (MemberFrame.h) without a source: the
// core's ServerRuntimeError reaches the client as 0x80040200 + its code
// with its message. Null out pointers give E_POINTER; MergeCollection and
// RemoveDocument refuse a null BSTR with E_POINTER. CreateCategorizationModel
// turns every failure into a bare E_FAIL and BuildCollectionDelta every
// failure into ret 2 with S_OK. A query or document argument that is not an
// object of this server of the right class is refused with E_INVALIDARG
// before the core is called.
//
// Lists come as recordsets (CollectionRecordsets.h) or VARIANT arrays
// (SearchArrays.h). GetCrawler and CreateCrawler hand out a new crawler
// object over the core crawler (CrawlerObjects.h); a failure of theirs
// other than a ServerRuntimeError reads "Couldn't create crawler" /
// "Couldn't create directory crawler" with DISP_E_EXCEPTION.
// CategorizeDocument turns every failure into a bare E_FAIL, as do
// DeletePartitions' arguments of any shape but a reference to a VARIANT
// holding a reference to a one-dimensional array of numbers.
//
// Thread-safety: any number of members at once; the core collection
// serializes what it must.
#pragma once

#include "collections/interfaces/Collection.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/NoConnectionPoints.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/Ref.h"
#include "server/com/CollectionFaces.h"

namespace Toveld {

const DispatchTable& CollectionObjectTable();

class CollectionObject : public DispatchImpl<ToveldLib::ICollection, &CollectionObjectTable>,
                         public SupportsErrorInfoFor<IID_ICollection>,
                         public NoConnectionPoints {
 public:
  using PrimaryInterface = ToveldLib::ICollection;

  void* Face(REFIID iid);

  HRESULT CloseCollection() override;
  HRESULT DisableCollection() override;
  HRESULT EnableCollection() override;
  HRESULT DeleteCollection() override;
  HRESULT GetAllCrawlerStatus(Recordset** status) override;
  HRESULT CreateCrawler(int16_t type, BSTR dataSourceName, IDispatch** crawler) override;
  // Each call makes a new object; a table entry whose crawler could not be
  // loaded gives the core's "no such crawler".
  HRESULT GetCrawler(BSTR name, IDispatch** crawler) override;
  HRESULT DeleteCrawler(BSTR name) override;
  // Searches from result 1 when `startNumber` is below 1. A collection
  // without documents fails with DISP_E_EXCEPTION, "Collection is Empty",
  // and no object; else the results object of the hits (SearchResultsObject).
  HRESULT Search(ToveldLib::IQuery* query, int32_t startNumber, int32_t numResutls,
                 ToveldLib::ISearchResults** results) override;
  HRESULT get_LogLevel(int32_t* level) override;
  HRESULT put_LogLevel(int32_t level) override;
  // Sorted by name in the order of 16-bit units.
  HRESULT GetAllAttributes(Recordset** attributes) override;
  HRESULT DeleteAttribute(BSTR name) override;
  // The type text, without regard to case: "integer", "time", anything
  // else a string attribute.
  HRESULT AddAttribute(BSTR name, BSTR searchName, BSTR type, VARIANT_BOOL searchable, VARIANT_BOOL tokenized,
                       VARIANT_BOOL sortable, VARIANT_BOOL returnedWithResults, VARIANT_BOOL dimension) override;
  HRESULT get_Description(BSTR* description) override;
  HRESULT put_Description(BSTR description) override;
  HRESULT get_Name(BSTR* name) override;
  HRESULT PurgeCollection() override;
  // The documents of all languages.
  HRESULT get_NumberOfDocuments(int32_t* count) override;
  HRESULT AddStartEnd(BSTR startTag, BSTR endTag) override;
  HRESULT RemoveStartEnd(BSTR startTag, BSTR endTag) override;
  HRESULT GetStartEndTags(Recordset** tags) override;
  HRESULT optimize(VARIANT_BOOL asynchronous) override;
  HRESULT get_MaxSearchThreads(int32_t* count) override;
  HRESULT put_MaxSearchThreads(int32_t count) override;
  HRESULT get_WantRelatedWords(VARIANT_BOOL* want) override;
  HRESULT put_WantRelatedWords(VARIANT_BOOL want) override;
  HRESULT get_AutoRelatedFeedback(VARIANT_BOOL* feedback) override;
  HRESULT put_AutoRelatedFeedback(VARIANT_BOOL feedback) override;
  HRESULT Flush(VARIANT_BOOL asynchronous) override;
  HRESULT get_UsesSentences(VARIANT_BOOL* uses) override;
  HRESULT put_UsesSentences(VARIANT_BOOL uses) override;
  HRESULT get_ExtraDataSize(int32_t* size) override;
  HRESULT put_ExtraDataSize(int32_t size) override;
  // The document object hands its core document over (DocumentHandoff);
  // the core's answer (accepted, duplicate, unchanged, no "__url") is
  // dropped.
  HRESULT AddDocument(ToveldLib::IDocument* document) override;
  HRESULT AddDocument2(ToveldLib::IDocument2* document) override;
  // A searchable attribute without a search name is searched by its name.
  HRESULT AddAttribute2(BSTR name, BSTR searchName, int32_t type, VARIANT_BOOL searchable, VARIANT_BOOL tokenized,
                        VARIANT_BOOL sortable, VARIANT_BOOL returnedWithResults, VARIANT_BOOL dimension) override;
  // The query words, the (word index, data offset) pairs and a copy of the
  // data bytes (an array of 0 elements when there are none).
  HRESULT GetWordData(ToveldLib::IQuery* query, BSTR url, SAFEARRAY** queryWords, SAFEARRAY** data,
                      SAFEARRAY** dataBuffer) override;
  // Search for a record: null texts search as empty ones, highlighting is
  // always on, Clusters stays null. `*results` is touched only on success.
  HRESULT Search2(const ToveldLib::Query2* query, int32_t startNumber, int32_t numResutls,
                  ToveldLib::QuerySearchResults* results) override;
  HRESULT get_Path(BSTR* path) override;
  HRESULT MergeCollection(BSTR collectionPath) override;
  HRESULT get_MaxDocumentAge(uint32_t* age) override;
  HRESULT put_MaxDocumentAge(uint32_t age) override;
  HRESULT get_Languages(VARIANT* languages) override;
  HRESULT CreateCategorizationModel(int32_t language) override;
  HRESULT CategorizeDocument(ToveldLib::IDocument* document, Recordset** results) override;
  HRESULT RemoveDocument(BSTR url) override;
  HRESULT get_IndexNoiseWords(VARIANT_BOOL* index) override;
  HRESULT put_IndexNoiseWords(VARIANT_BOOL index) override;
  HRESULT AddPartition(BSTR location) override;
  HRESULT ReBalance(VARIANT_BOOL asynchronous) override;
  HRESULT DeletePartitions(VARIANT partitionIds, VARIANT_BOOL asynchronous) override;
  HRESULT get_Partitions(Recordset** partitions) override;
  HRESULT GetAttribute(BSTR name, Recordset** attributes) override;
  HRESULT get_ReadOnly(VARIANT_BOOL* readOnly) override;
  HRESULT put_ReadOnly(VARIANT_BOOL readOnly) override;
  HRESULT get_MinPassageLength(int32_t* length) override;
  HRESULT put_MinPassageLength(int32_t length) override;
  HRESULT get_MaxPassageLength(int32_t* length) override;
  HRESULT put_MaxPassageLength(int32_t length) override;
  HRESULT BuildCollectionDelta(double lastDocumentModificatinTime, BSTR deltaFile, int32_t* ret) override;
  HRESULT ApplyCollectionDelta(BSTR deltaFile) override;
  // 0.0 when the collection holds no document.
  HRESULT get_LastDocumentModificationTime(double* date) override;
  // The results object of the related documents, without passages; an
  // unknown URL or an empty collection gives no result.
  HRESULT GetRelatedDocuments(BSTR bstrURL, int32_t numItems, ToveldLib::ISearchResults** results) override;
  // `path`: (n, 2) name and id from the root down to the topic; `children`:
  // (n, 2) of its children. E_INVALIDARG, nothing handed out, for an id the
  // tree lacks or a parent chain that breaks off or loops.
  HRESULT GetTopics(int32_t topicId, VARIANT* path, VARIANT* children) override;
  HRESULT GetSummary(BSTR bstrURL, int32_t percentOfDocument, VARIANT* summary) override;

 protected:
  explicit CollectionObject(Ref<Collection> collection);
  ~CollectionObject() = default;

 private:
  const Ref<Collection> collection_;
};

}  // namespace Toveld
