/*
 * Drives the COM objects of a collection and of a query through their interfaces, over a
 * collection opened by the fixture. Tests change settings or add documents, through an object or
 * straight through the core, and read the effect back through the object, a second object or the
 * core. Added documents are flushed before they are counted or searched. Strings and arrays that
 * come back belong to the test, which frees them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/automation/SafeArray.h"
#include "platform/automation/Variant.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/RecordInfoRegistry.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "server/com/CollectionObject.h"
#include "server/com/DocumentObject.h"
#include "server/com/MemberFrame.h"
#include "server/com/QueryObject.h"
#include "server/typelib/ToveldLib.h"
#include "server/typelib/ToveldLibRecords.h"
#include "tests/server/com/ComArguments.h"
#include "tests/server/com/RecordsetView.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

using ToveldLib::ICollection;
using ToveldLib::IQuery;
using ToveldLib::ISearchResults;

// A null BSTR turns into "(null)", which keeps it apart from an empty text in comparisons. The
// text is copied before the BSTR is freed.
WString Taken(BSTR text) {
  WString value = text == nullptr ? u"(null)" : text;
  SysFreeString(text);
  return value;
}

// EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value.
ComPtr<IQuery> NewQuery() {
  ComPtr<IQuery> query;
  EXPECT_EQ(ComObjectOf<QueryObject>::Create(IID_IQuery, query.OutVoid()), S_OK);
  return query;
}

class CollectionObjectTest : public CollectionFixture {
 protected:
  // The object is made in the body because Face reads `collection`, which is open by then.
  CollectionObjectTest() : collection(Open()) { object = Face(); }
  ~CollectionObjectTest() override {
    // The fixture lets go of its object first, so that the collection is not closed under it.
    object.Reset();
    collection->CloseCollection();
  }

  // Each call makes a new object over the same collection, so a second face can show whether a
  // setting reached the core.
  ComPtr<ICollection> Face() {
    ComPtr<ICollection> face;
    EXPECT_EQ(ComObjectOf<CollectionObject>::Create(IID_ICollection, face.OutVoid(), Ref<Collection>(collection)),
              S_OK);
    return face;
  }

  // Bypasses the COM object and adds to the core, with the language set before the document is
  // handed over. A failed ASSERT leaves only this helper; the calling code goes on.
  void AddText(const WString& text, const WString& url, int32_t language = 0) {
    Document* document = MakeDocument(text, url);
    document->SetLanguage(language);
    ASSERT_EQ(Add(*collection, document), 0);
  }

  Ref<CollectionImpl> collection;
  ComPtr<ICollection> object;
};

TEST_F(CollectionObjectTest, SettingsPassThroughAndTwoObjectsShareThem) {
  BSTR text = nullptr;
  ASSERT_EQ(object->get_Description(&text), S_OK);
  // A new collection gives an empty text, not a null BSTR, which would read "(null)" here.
  EXPECT_EQ(Taken(text), u"");
  for (const auto& get : {&ICollection::get_Description, &ICollection::get_Name, &ICollection::get_Path}) {
    EXPECT_EQ((object.get()->*get)(nullptr), E_POINTER);
  }
  ComPtr<ICollection> other = Face();
  ASSERT_EQ(object->put_Description(BstrArg(u"News of the day")), S_OK);
  // Written through one object and read through the other: the description must live in the shared
  // collection.
  ASSERT_EQ(other->get_Description(&text), S_OK);
  EXPECT_EQ(Taken(text), u"News of the day");
  ASSERT_EQ(object->get_Name(&text), S_OK);
  EXPECT_EQ(Taken(text), u"Test");

  int32_t level = 0;
  ASSERT_EQ(object->put_LogLevel(7), S_OK);
  ASSERT_EQ(other->get_LogLevel(&level), S_OK);
  EXPECT_EQ(level, 7);
  uint32_t age = 0;
  // The largest 32-bit unsigned value must come back whole, with no cut at the signed maximum of
  // 2147483647.
  ASSERT_EQ(object->put_MaxDocumentAge(4294967295u), S_OK);
  ASSERT_EQ(object->get_MaxDocumentAge(&age), S_OK);
  EXPECT_EQ(age, 4294967295u);
  VARIANT_BOOL flag = VARIANT_FALSE;
  // Any nonzero flag counts as true: 1 goes in and VARIANT_TRUE, which is -1, comes out.
  ASSERT_EQ(object->put_UsesSentences(1), S_OK);
  ASSERT_EQ(object->get_UsesSentences(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);

  // Starting from -1.0 shows that the getter really writes the 0.0 of a collection without
  // documents.
  double date = -1.0;
  ASSERT_EQ(object->get_LastDocumentModificationTime(&date), S_OK);
  EXPECT_EQ(date, 0.0);
}

TEST_F(CollectionObjectTest, DocumentsAreHandedOverCountedAndRemoved) {
  ComPtr<ToveldLib::IDocument> document;
  ASSERT_EQ(ComObjectOf<DocumentObject>::Create(IID_IDocument, document.OutVoid()), S_OK);
  document->put_Text(BstrArg(u"A page without its address."));
  EXPECT_EQ(object->AddDocument(document.get()), S_OK);  // refused by the core, the answer dropped
  EXPECT_EQ(object->AddDocument(nullptr), E_INVALIDARG);
  // The same object is offered again once it has an address. Both calls return S_OK, so only the
  // count below tells the refused attempt from the accepted one.
  document->AddStringAttribute(BstrArg(u"__url"), BstrArg(u"http://a/en"));
  ASSERT_EQ(object->AddDocument(document.get()), S_OK);
  AddText(u"Un texte en francais.", u"http://a/fr", 1);
  collection->Flush(false);
  int32_t count = 0;
  ASSERT_EQ(object->get_NumberOfDocuments(&count), S_OK);
  // Two documents: the page accepted at its second attempt and the French text added through the
  // core.
  EXPECT_EQ(count, 2);

  EXPECT_EQ(object->RemoveDocument(nullptr), E_POINTER);
  EXPECT_EQ(object->MergeCollection(nullptr), E_POINTER);
  // An empty address differs from a null one: it reaches the core and removing it succeeds, while
  // null is refused with E_POINTER.
  EXPECT_EQ(object->RemoveDocument(BstrArg(u"")), S_OK);
  EXPECT_EQ(object->MergeCollection(BstrArg(u"")), ServerErrorResult(kErrorNotAFolder)) << "the core's refusal";
}

TEST_F(CollectionObjectTest, FailuresFollowEachMembersConvention) {
  int32_t ret = 0;
  const WString unreachable = FolderOf(u"absent") + u"/delta.zip";
  // Clears the thread's error information, so that a text left by an earlier call cannot pass for
  // one set by the next.
  SetErrorInfo(0, nullptr);
  // This member reports failure through its out parameter: the call itself succeeds, `ret` holds 2
  // and no error text is set. The target lies in a folder that the test never creates.
  ASSERT_EQ(object->BuildCollectionDelta(0.0, BstrArg(unreachable.c_str()), &ret), S_OK);
  EXPECT_EQ(ret, 2);
  EXPECT_EQ(ErrorDescription(), u"(none)");

  // The core's refusal of a relative partition folder, with its text.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(object->AddPartition(BstrArg(u"../../x")), ServerErrorResult(kErrorRelativePath));
  EXPECT_EQ(ErrorDescription(), u"The partition folder ../../x is not an absolute path");
  // The refused folder must not have been added to the partitions.
  EXPECT_EQ(collection->GetNumberOfPartitions(), 1);

  ASSERT_EQ(object->DisableCollection(), S_OK);
  SetErrorInfo(0, nullptr);
  // A third convention: a bare E_FAIL without any error text, unlike the AddPartition refusal
  // above.
  EXPECT_EQ(object->CreateCategorizationModel(0), E_FAIL);
  EXPECT_EQ(ErrorDescription(), u"(none)");
  int32_t count = 0;
  EXPECT_EQ(object->get_NumberOfDocuments(&count), MakeHResult(0x80040202));
  EXPECT_EQ(object->Flush(VARIANT_FALSE), MakeHResult(0x80040202));
  // Enabled again so that the fixture closes the collection in its usual state.
  ASSERT_EQ(object->EnableCollection(), S_OK);
}

TEST(QueryObjectTest, ANewQueryHoldsTheDefaultsAndPropertiesReadBack) {
  ComPtr<IQuery> query = NewQuery();
  BSTR text = nullptr;
  for (const auto& get : {&IQuery::get_query, &IQuery::get_Filter, &IQuery::get_sortAttribute,
                          &IQuery::get_dimensionFilters}) {
    ASSERT_EQ((query.get()->*get)(&text), S_OK);
    EXPECT_EQ(Taken(text), u"");
  }
  for (const auto& get : {&IQuery::get_Language, &IQuery::get_SortCriteria, &IQuery::get_QueryType,
                          &IQuery::get_SortDirection, &IQuery::get_dwFilterID, &IQuery::get_dwFilterContext}) {
    // Starting from -1 makes a getter that returns S_OK without writing fail the comparison with
    // 0.
    int32_t number = -1;
    ASSERT_EQ((query.get()->*get)(&number), S_OK);
    EXPECT_EQ(number, 0);
  }
  const std::pair<HRESULT (IQuery::*)(VARIANT_BOOL*), VARIANT_BOOL> flags[] = {
      {&IQuery::get_wantsTopics, VARIANT_FALSE},
      {&IQuery::get_clusterResults, VARIANT_FALSE},
      {&IQuery::get_useThesaurus, VARIANT_TRUE},
      {&IQuery::get_HighlightWords, VARIANT_TRUE}};
  for (const auto& [get, expected] : flags) {
    // The value 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a flag left unwritten
    // fails whichever default is expected.
    VARIANT_BOOL flag = 1;
    ASSERT_EQ((query.get()->*get)(&flag), S_OK);
    EXPECT_EQ(flag, expected);
  }
  int16_t passages = 0;
  ASSERT_EQ(query->get_numPassagesToReturn(&passages), S_OK);
  EXPECT_EQ(passages, 1);
  // Neither value is clamped or refused by the property. 300 would also come back as 44 if the
  // count were kept in a single byte.
  for (const int16_t count : {-1, 300}) {
    query->put_numPassagesToReturn(count);
    query->get_numPassagesToReturn(&passages);
    EXPECT_EQ(passages, count);
  }
  VARIANT_BOOL flag = VARIANT_FALSE;
  query->put_wantsTopics(1);
  query->get_wantsTopics(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // A null text is accepted and reads back as an empty one, not as a null BSTR.
  query->put_query(nullptr);
  query->get_query(&text);
  EXPECT_EQ(Taken(text), u"");
}

// A collection with three documents about apples.
class CollectionSearchTest : public CollectionObjectTest {
 protected:
  // The members are ready before this body runs, so `collection` and `query` can be used here. The
  // texts hold "Apples", "apple" and "apples", and the query "apple" is expected to find all
  // three.
  CollectionSearchTest() {
    AddText(u"Apples and pears grow here.", u"http://a/1");
    AddText(u"An apple a day.", u"http://a/2");
    AddText(u"Green apples in\tthe orchard.", u"http://a/3");
    collection->Flush(false);
    query->put_query(BstrArg(u"apple"));
  }

  std::vector<std::vector<std::u16string>> Rows(ISearchResults* results) {
    ComPtr<Recordset> recordset;
    results->get_Results(recordset.Out());
    return RecordsetView(recordset.get()).Rows();
  }

  ComPtr<IQuery> query = NewQuery();
};

// Uses the base fixture because CollectionSearchTest would already have added documents.
TEST_F(CollectionObjectTest, AnEmptyCollectionIsReportedBySearchButNotByRelatedDocuments) {
  ComPtr<IQuery> query = NewQuery();
  // A non-null dummy that is never dereferenced: finding null afterwards proves that the failing
  // Search cleared its out parameter.
  ISearchResults* results = reinterpret_cast<ISearchResults*>(this);
  EXPECT_EQ(object->Search(query.get(), 1, 10, &results), DISP_E_EXCEPTION);
  EXPECT_EQ(results, nullptr);
  EXPECT_EQ(ErrorDescription(), u"Collection is Empty");
  ToveldLib::Query2 record{};
  ToveldLib::QuerySearchResults untouched{};
  // The marker 77 shows that a failing Search2 leaves the caller's record as it was, whereas
  // Search resets its pointer.
  untouched.NumResults = 77;
  EXPECT_EQ(object->Search2(&record, 1, 10, &untouched), DISP_E_EXCEPTION);
  EXPECT_EQ(untouched.NumResults, 77);

  ComPtr<ISearchResults> related;
  // Asking for related documents in an empty collection succeeds with a results object of zero
  // entries, even though no document has this address.
  ASSERT_EQ(object->GetRelatedDocuments(BstrArg(u"http://a/1"), 5, related.Out()), S_OK);
  int32_t count = -1;
  related->get_NumResults(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(CollectionSearchTest, SearchStartsAtTheFirstResultAndFollowsTheQuery) {
  // Positions count from 1, and 0 or a negative start is taken as the first result. With three
  // hits, each start gives three rows.
  for (const int32_t start : {1, 0, -5}) {
    ComPtr<ISearchResults> results;
    ASSERT_EQ(object->Search(query.get(), start, 10, results.Out()), S_OK) << start;
    int32_t count = 0;
    results->get_NumResults(&count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Rows(results.get()).size(), 3u) << start;
  }
  // With no passages asked for, the passages come back as an empty VARIANT, not as an array of
  // length zero.
  query->put_numPassagesToReturn(0);
  ComPtr<ISearchResults> results;
  ASSERT_EQ(object->Search(query.get(), 1, 10, results.Out()), S_OK);
  VARIANT passages;
  ASSERT_EQ(results->get_Passages(&passages), S_OK);
  EXPECT_EQ(passages.vt, VT_EMPTY);

  // Null, or an object of another class passed as a query, is refused.
  EXPECT_EQ(object->Search(nullptr, 1, 10, results.Out()), E_INVALIDARG);
  ComPtr<ToveldLib::IDocument> document;
  ASSERT_EQ(ComObjectOf<DocumentObject>::Create(IID_IDocument, document.OutVoid()), S_OK);
  // The cast changes only the static type, so Search itself has to find out that the object is not
  // a query.
  EXPECT_EQ(object->Search(reinterpret_cast<IQuery*>(document.get()), 1, 10, results.Out()), E_INVALIDARG);
}

TEST_F(CollectionSearchTest, Search2FillsTheRecordWithScoresPassagesAndAttributes) {
  // Registers the library's record descriptions before the call, since arrays of records need an
  // IRecordInfo to copy and free their elements.
  for (const TypeLibRecord* record : ToveldLibrary().records) {
    ComPtr<IRecordInfo> info;
    ASSERT_EQ(CreateRecordInfo(*record, info.Out()), S_OK);
    ASSERT_EQ(RegisterRecordInfo(LIBID_ToveldLib, 1, 0, info.get()), S_OK);
  }
  ToveldLib::Query2 record{};
  record.query = SysAllocString(u"day");
  record.numPassagesToReturn = 2;
  ToveldLib::QuerySearchResults results{};
  // Only "An apple a day." contains the word, so one hit is expected, and the start 0 again means
  // the first result.
  ASSERT_EQ(object->Search2(&record, 0, 10, &results), S_OK);
  SysFreeString(record.query);
  EXPECT_EQ(results.NumResults, 1);
  EXPECT_EQ(results.Clusters, nullptr);
  ASSERT_NE(results.Results, nullptr);
  void* data = nullptr;
  // Access locks the array until it is given back; the pointer to the hits is valid only in
  // between.
  ASSERT_EQ(SafeArrayAccessData(results.Results, &data), S_OK);
  const auto* hits = static_cast<const ToveldLib::Result*>(data);
  EXPECT_GT(hits[0].score, 0.0);
  int32_t upper = -1;
  // The upper bound is the last index, not a length: 0 means one passage, and -1 would mean none.
  SafeArrayGetUBound(hits[0].bestPassages, 1, &upper);
  ASSERT_GE(upper, 0) << "a passage per hit";
  BSTR passage = nullptr;
  const int32_t first = 0;
  // SafeArrayGetElement hands out a copy of the BSTR, which Taken then frees; the array keeps its
  // own.
  ASSERT_EQ(SafeArrayGetElement(hits[0].bestPassages, &first, &passage), S_OK);
  const WString shown = Taken(passage);
  EXPECT_NE(shown.find(u"<span class='qword'>"), WString::npos) << ToUtf8String(shown);
  void* attributes = nullptr;
  ASSERT_EQ(SafeArrayAccessData(hits[0].attributes, &attributes), S_OK);
  SafeArrayGetUBound(hits[0].attributes, 1, &upper);
  ASSERT_GE(upper, 0);
  bool sawUrl = false;
  for (int32_t i = 0; i <= upper; ++i) {
    const auto& attribute = static_cast<const ToveldLib::DocAttribute*>(attributes)[i];
    // Becomes true only if the hit carries the address of the second document; other attributes
    // leave it alone.
    if (WString(attribute.Name) == u"__url") sawUrl = WString(attribute.value) == u"http://a/2";
  }
  EXPECT_TRUE(sawUrl);
  // Both locks must be given back before the arrays are destroyed, because SafeArrayDestroy
  // refuses a locked array.
  SafeArrayUnaccessData(hits[0].attributes);
  SafeArrayUnaccessData(results.Results);
  SysFreeString(results.query);
  SafeArrayDestroy(results.RelatedWords);
  SafeArrayDestroy(results.QueryWords);
  SafeArrayDestroy(results.Results);
  SafeArrayDestroy(results.topicInfo);

  // Null texts search as empty ones: every document.
  ToveldLib::Query2 empty{};
  ToveldLib::QuerySearchResults none{};
  ASSERT_EQ(object->Search2(&empty, 1, 10, &none), S_OK);
  // Both the null query text and the zero passage count are accepted, and all three documents of
  // the fixture are found.
  EXPECT_EQ(none.NumResults, 3);
  EXPECT_EQ(Taken(none.query), u"");
  SafeArrayDestroy(none.RelatedWords);
  SafeArrayDestroy(none.QueryWords);
  SafeArrayDestroy(none.Results);
  SafeArrayDestroy(none.topicInfo);
}

TEST_F(CollectionSearchTest, WordDataOfWordsWithoutDataIsAnEmptyBuffer) {
  for (const TypeLibRecord* record : ToveldLibrary().records) {
    ComPtr<IRecordInfo> info;
    ASSERT_EQ(CreateRecordInfo(*record, info.Out()), S_OK);
    ASSERT_EQ(RegisterRecordInfo(LIBID_ToveldLib, 1, 0, info.get()), S_OK);
  }
  SAFEARRAY* words = nullptr;
  SAFEARRAY* pairs = nullptr;
  SAFEARRAY* bytes = nullptr;
  ASSERT_EQ(object->GetWordData(query.get(), BstrArg(u"http://a/2"), &words, &pairs, &bytes), S_OK);
  ASSERT_NE(bytes, nullptr);
  int32_t upper = 0;
  SafeArrayGetUBound(bytes, 1, &upper);
  // An array with lower bound 0 and upper bound -1 has no elements, but it is still a real array
  // that the caller must destroy.
  EXPECT_EQ(upper, -1);
  SafeArrayDestroy(words);
  SafeArrayDestroy(pairs);
  SafeArrayDestroy(bytes);
}

// Search has to work from one consistent text, whichever the writer stored last, while the other
// thread keeps replacing it.
TEST_F(CollectionSearchTest, AQueryWrittenDuringASearchDoesNotChangeIt) {
  std::atomic<bool> done = false;
  std::thread writer([&] {
    while (!done) {
      query->put_query(BstrArg(u"pear"));
      query->put_query(BstrArg(u"apple"));
    }
  });
  for (int i = 0; i < 5; ++i) {
    ComPtr<ISearchResults> results;
    ASSERT_EQ(object->Search(query.get(), 1, 10, results.Out()), S_OK);
    int32_t count = 0;
    results->get_NumResults(&count);
    // "pear" finds only the first document and "apple" finds all three, so any other count would
    // come from a mixture of the two texts.
    EXPECT_TRUE(count == 1 || count == 3) << count;
  }
  // The flag must be set before the join, or the writer would loop forever. After the join nothing
  // else uses `query`, so the fixture may be destroyed.
  done = true;
  writer.join();
}

}  // namespace
}  // namespace Toveld::Testing
