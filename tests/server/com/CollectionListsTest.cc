/*
 * Checks the lists a collection's COM object hands out: attributes, crawlers, tags, categories and
 * partitions as recordsets, and topics, languages and summaries as arrays of VARIANTs. The fixture
 * opens a core collection and puts a COM object over it, so a test can set things up on one side
 * and compare them with the other. Numbers are turned into text with their type in front, such as
 * "I4:1", so a value of the wrong type fails the comparison like a wrong value. Refusals are
 * judged by their HRESULT and, in places, by the error description left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "collections/CrawlerTypeHook.h"
#include "crawlers/database/DatabaseCrawlerImpl.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/Variant.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/Utf8.h"
#include "server/com/CollectionObject.h"
#include "server/com/CrawlerFaces.h"
#include "server/com/DocumentObject.h"
#include "server/com/MemberFrame.h"
#include "server/com/QueryObject.h"
#include "tests/server/com/ComArguments.h"
#include "tests/server/com/RecordsetView.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

using ToveldLib::ICollection;
using Rows = std::vector<std::vector<std::u16string>>;

// Makes directory (1) and database (2) crawlers; type 99 fails with an
// exception that is not the server's own.
class TwoCrawlerTypes final : public CrawlerTypeHook {
 public:
  // Types other than 1, 2 and 99 end in RaiseUnknownCrawlerType. No return follows that call, so
  // it has to throw.
  Ref<ICrawler> CreateCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection) override {
    if (type == 1) {
      DirCrawlerSettings settings(name);
      return CreateDirCrawlerWithSettings(&settings, collection);
    }
    if (type == 2) {
      DatabaseCrawlerSettings settings(name);
      return CreateDatabaseCrawlerWithSettings(&settings, collection);
    }
    if (type == 99) throw std::runtime_error("no memory for the crawler");
    RaiseUnknownCrawlerType(type, name, collection);
  }
  // Loading is not expected here, and the exception makes an unexpected call visible instead of
  // handing back an empty crawler.
  Ref<ICrawler> LoadCrawler(int32_t, const Ref<InputStream>&, CrawlerCollectionInterface*) override {
    throw std::logic_error("not loaded in these tests");
  }
  Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler&, CrawlerCollectionInterface*) override {
    throw std::logic_error("not loaded in these tests");
  }
};

Rows RowsOf(Recordset* recordset) { return RecordsetView(recordset).Rows(); }

// The element (row, column) of a two-dimensional array, or (row) of a
// one-dimensional one, as text.
std::u16string Element(SAFEARRAY* array, std::vector<int32_t> indices) {
  // Needs one index per dimension of the array. A failed read gives "(none)" and a type not
  // handled below gives "?", so both show up as a mismatch in the caller's comparison. A VT_I4 of
  // 5 gives "I4:5", while a VT_I2 of 5 gives "I2:5".
  VARIANT value;
  VariantInit(&value);
  if (SafeArrayGetElement(array, indices.data(), &value) != S_OK) return u"(none)";
  std::u16string shown = u"?";
  if (value.vt == VT_BSTR) shown = value.bstrVal;
  if (value.vt == VT_I4) shown = u"I4:" + UTF8ToWide(std::to_string(value.lVal));
  if (value.vt == VT_I2) shown = u"I2:" + UTF8ToWide(std::to_string(value.iVal));
  // The element read is a copy that owns its string, so it is freed here, after the text has been
  // taken from it.
  VariantClear(&value);
  return shown;
}

// The rows of a (n, 2) array of VARIANTs.
std::vector<std::pair<std::u16string, std::u16string>> Pairs(const VARIANT& array) {
  EXPECT_EQ(array.vt, VT_ARRAY | VT_VARIANT);
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  // Repeats the check above as a return, since a function with a result cannot use ASSERT and the
  // calls below need a real array.
  if (array.vt != (VT_ARRAY | VT_VARIANT)) return pairs;
  EXPECT_EQ(SafeArrayGetDim(array.parray), 2u);
  // Starts at -1 so that a failed bound query gives no rows.
  int32_t rows = -1;
  // Dimension 1 counts the rows, and its upper bound is inclusive: three rows give 2. The loop
  // takes the lower bound to be 0.
  SafeArrayGetUBound(array.parray, 1, &rows);
  for (int32_t row = 0; row <= rows; ++row) {
    pairs.emplace_back(Element(array.parray, {row, 0}), Element(array.parray, {row, 1}));
  }
  return pairs;
}

// The form in which Element and the recordset rows show a 32-bit number.
std::u16string Id(int32_t id) { return u"I4:" + UTF8ToWide(std::to_string(id)); }

class CollectionListsTest : public CollectionFixture {
 protected:
  // Both sides share one core collection, so a change made through either is seen by the other.
  CollectionListsTest() : collection(Open()) {
    EXPECT_EQ(ComObjectOf<CollectionObject>::Create(IID_ICollection, object.OutVoid(), Ref<Collection>(collection)),
              S_OK);
  }
  // The COM object goes first because it holds a reference to the collection, which must not be
  // closed under it.
  ~CollectionListsTest() override {
    object.Reset();
    collection->CloseCollection();
  }

  // The rows of the attribute recordset of `name` (none when refused).
  Rows AttributeRows(const char16_t* name) {
    // An empty result covers a refusal as well as an empty recordset, so a caller that expects one
    // row checks both at once.
    ComPtr<Recordset> attributes;
    if (object->GetAttribute(BstrArg(name), attributes.Out()) != S_OK) return {};
    return RowsOf(attributes.get());
  }

  // The core side, used for expected values and for setup done directly on the collection, such as
  // an unloaded crawler or topics.
  Ref<CollectionImpl> collection;
  ComPtr<ICollection> object;
};

// Attributes pile up in one collection through the whole test, so the later full listing also
// holds those of the first two tables and the server's own.
TEST_F(CollectionListsTest, AttributesAreDefinedByTypeTextAndListedInUnitOrder) {
  // The type text is matched without regard to case, as "Integer" and "INTEGER" both give 1. An
  // empty type gives 0, the same as "date", and "time" gives 2.
  const struct {
    const char16_t* name;
    const char16_t* type;
    const char16_t* shown;
  } types[] = {{u"pages", u"Integer", u"I4:1"}, {u"words", u"INTEGER", u"I4:1"}, {u"when", u"date", u"I4:0"},
               {u"kind", u"", u"I4:0"},         {u"made", u"time", u"I4:2"}};
  for (const auto& c : types) {
    ASSERT_EQ(object->AddAttribute(BstrArg(c.name), BstrArg(u""), BstrArg(c.type), VARIANT_FALSE, VARIANT_FALSE,
                                   VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE),
              S_OK);
    const Rows rows = AttributeRows(c.name);
    ASSERT_EQ(rows.size(), 1u) << ToUtf8String(c.name);
    // Index 2 is the Type column.
    EXPECT_EQ(rows[0][2], c.shown) << ToUtf8String(c.type);
  }

  // A searchable attribute without a search name is searched by its name;
  // each flag lands in its own column.
  const struct {
    const char16_t* name;
    const char16_t* searchName;
    // The flags stand in the order of AddAttribute2's arguments, while the row follows the
    // recordset's columns: sortable, returned, tokenized, searchable, dimension. For "title" the
    // arguments -1, -1, 0, 0, -1 become 0, 0, -1, -1 and a dimension of 1. "author" and "extract"
    // pass 0 as searchable, and their rows expect -1 in that column.
    VARIANT_BOOL searchable, tokenized, sortable, returned, dimension;
    std::vector<std::u16string> row;
  } defined[] = {
      {u"title", u"", -1, -1, 0, 0, -1,
       {u"title", u"title", u"I4:0", u"BOOL:0", u"BOOL:0", u"BOOL:-1", u"BOOL:-1", u"I4:1"}},
      {u"author", u"Writer", 0, 0, -1, 0, 0,
       {u"author", u"writer", u"I4:0", u"BOOL:-1", u"BOOL:0", u"BOOL:0", u"BOOL:-1", u"I4:0"}},
      {u"extract", u"", 0, 0, 0, -1, 0,
       {u"extract", u"extract", u"I4:0", u"BOOL:0", u"BOOL:-1", u"BOOL:0", u"BOOL:-1", u"I4:0"}},
  };
  for (const auto& c : defined) {
    ASSERT_EQ(object->AddAttribute2(BstrArg(c.name), BstrArg(c.searchName), 0, c.searchable, c.tokenized, c.sortable,
                                    c.returned, c.dimension),
              S_OK);
    // Compares the whole recordset, so a second row or a flag in a neighbouring column fails.
    EXPECT_EQ(AttributeRows(c.name), Rows({c.row})) << ToUtf8String(c.name);
  }

  // Ordered by 16-bit units: a name before the longer ones it begins,
  // letters beyond ASCII after 'z'. Names are lower-cased, "\u00c9mile" as
  // well: it is the name "\u00e9mile" again.
  for (const char16_t* name : {u"\u00e9mile", u"zeta", u"\u00c9mile", u"dates", u"date", u"\u00c7a"}) {
    // Adding a name that exists already is a success, not an error: the six calls give five
    // attributes. They are made out of order, so the order checked below comes from the listing.
    ASSERT_EQ(object->AddAttribute(BstrArg(name), BstrArg(u""), BstrArg(u""), VARIANT_FALSE, VARIANT_FALSE,
                                   VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE),
              S_OK);
  }
  ComPtr<Recordset> all;
  ASSERT_EQ(object->GetAllAttributes(all.Out()), S_OK);
  // Each entry is a column's name, type and size; the columns that hold no text report -1.
  EXPECT_EQ(RecordsetView(all.get()).Columns(),
            (std::vector<ColumnView>{{u"AttributeName", adVarWChar, 250},
                                     {u"SearchName", adVarWChar, 250},
                                     {u"Type", adInteger, -1},
                                     {u"Sortable", adBoolean, -1},
                                     {u"Returned", adBoolean, -1},
                                     {u"Tokenized", adBoolean, -1},
                                     {u"Searchable", adBoolean, -1},
                                     {u"Dimension", adInteger, -1}}));
  std::vector<std::u16string> names;
  for (const auto& row : RowsOf(all.get())) names.push_back(row[0]);
  // Comparing u16string values goes by 16-bit units, which is just the order the listing has to
  // keep.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "every name, the server's own included";
  std::vector<std::u16string> added;
  for (const auto& name : names) {
    // Picks the names of the last loop out of the full list; the accented ones are recognised by a
    // first unit beyond ASCII.
    if (name == u"date" || name == u"dates" || name == u"zeta" || name[0] >= 0x80) added.push_back(name);
  }
  // "z" is 7A, the c with cedilla E7 and the e with acute E9, hence the last three places.
  EXPECT_EQ(added, (std::vector<std::u16string>{u"date", u"dates", u"zeta", u"\u00e7a", u"\u00e9mile"}));

  // Unknown and deleted names are the core's "no such attribute".
  ComPtr<Recordset> none;
  EXPECT_EQ(object->GetAttribute(BstrArg(u"absent"), none.Out()), MakeHResult(0x8004022C));
  EXPECT_EQ(none.get(), nullptr);
  ASSERT_EQ(object->DeleteAttribute(BstrArg(u"zeta")), S_OK);
  EXPECT_EQ(object->GetAttribute(BstrArg(u"zeta"), none.Out()), MakeHResult(0x8004022C));
}

// Creates crawlers through a hook, so the test decides which types exist, then follows them
// through refusals, listing and deletion.
TEST_F(CollectionListsTest, CrawlersAreMadeListedAndOutliveTheirTableEntry) {
  TwoCrawlerTypes types;
  // The hook is declared before the scope, so it is still alive when the scope ends.
  CrawlerTypeHookScope scope(types);
  ComPtr<IDispatch> rows;
  ASSERT_EQ(object->CreateCrawler(2, BstrArg(u"rows"), rows.Out()), S_OK);
  ComPtr<ToveldLib::IDatabaseCrawler> database;
  EXPECT_EQ(rows->QueryInterface(IID_IDatabaseCrawler, database.OutVoid()), S_OK);
  ComPtr<IDispatch> files;
  ASSERT_EQ(object->CreateCrawler(1, BstrArg(u"files"), files.Out()), S_OK);
  // Added on the core side: an entry with a name but no crawler behind it. It is listed below with
  // type -1, while GetCrawler refuses it.
  collection->AddUnloadedCrawler(u"lost");

  ComPtr<IDispatch> refused;
  // The name is taken by a crawler of another type, so names are unique across types.
  EXPECT_EQ(object->CreateCrawler(1, BstrArg(u"rows"), refused.Out()), MakeHResult(0x80040206));
  EXPECT_EQ(object->CreateCrawler(-7, BstrArg(u"odd"), refused.Out()), MakeHResult(0x8004020A));
  // The hook's runtime_error must not leave the COM call. It comes back as an HRESULT with a
  // description of the server's own, without the exception's text.
  EXPECT_EQ(object->CreateCrawler(99, BstrArg(u"broken"), refused.Out()), DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorDescription(), u"Couldn't create directory crawler");
  EXPECT_EQ(object->GetCrawler(BstrArg(u"absent"), refused.Out()), MakeHResult(0x80040207));
  EXPECT_EQ(ErrorDescription(), u"The collection has no crawler named absent");
  EXPECT_EQ(object->GetCrawler(BstrArg(u"lost"), refused.Out()), MakeHResult(0x80040207)) << "nothing to serve";
  // One pointer served all the failed calls, so this shows that none of them handed out an object.
  EXPECT_EQ(refused.get(), nullptr);

  ComPtr<Recordset> status;
  ASSERT_EQ(object->GetAllCrawlerStatus(status.Out()), S_OK);
  EXPECT_EQ(RecordsetView(status.get()).Columns(), (std::vector<ColumnView>{{u"CrawlerName", adVarWChar, 256},
                                                                            {u"Status", adInteger, -1},
                                                                            {u"Type", adInteger, -1},
                                                                            {u"LCT", adDate, -1},
                                                                            {u"NCT", adDate, -1}}));
  // Listed by name, although they were made in the order rows, files, lost. "odd" and "broken" are
  // missing, so a failed creation leaves no entry.
  EXPECT_EQ(RowsOf(status.get()), Rows({{u"files", u"I4:0", u"I4:1", u"DATE:0", u"DATE:0"},
                                        {u"lost", u"I4:0", u"I4:-1", u"DATE:0", u"DATE:0"},
                                        {u"rows", u"I4:0", u"I4:2", u"DATE:0", u"DATE:0"}}));

  // Two objects over one core crawler; both keep working once the crawler
  // has left the collection.
  ComPtr<IDispatch> again;
  // The lookup ignores case: "ROWS" finds "rows".
  ASSERT_EQ(object->GetCrawler(BstrArg(u"ROWS"), again.Out()), S_OK);
  EXPECT_NE(again.get(), rows.get());
  ASSERT_EQ(object->DeleteCrawler(BstrArg(u"rows")), S_OK);
  EXPECT_EQ(object->GetCrawler(BstrArg(u"rows"), refused.Out()), MakeHResult(0x80040207));
  // Both objects are asked after the deletion, so each must hold the core crawler by itself and
  // not look it up by name.
  for (IDispatch* handed : {rows.get(), again.get()}) {
    ComPtr<ToveldLib::ICrawler> crawler;
    ASSERT_EQ(handed->QueryInterface(IID_ICrawler, crawler.OutVoid()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(crawler->get_Name(&name), S_OK);
    EXPECT_EQ(TakenText(name), u"rows");
  }
}

TEST_F(CollectionListsTest, TagsKeepTheirOrderAndOverlongTextsAreCut) {
  const WString longTag(300, u'x');
  // 255 units and a surrogate pair make 257. A plain cut at 256 would keep the first half of the
  // pair, so the expected text ends at 255.
  const WString pairCut = WString(255, u'y') + u"\U0001F600";
  ASSERT_EQ(object->AddStartEnd(BstrArg(u"<b>"), BstrArg(u"</b>")), S_OK);
  // The long pair goes between two short ones, and "<b>" before "<a>", so a sorted listing would
  // not match the expected rows.
  ASSERT_EQ(object->AddStartEnd(BstrArg(longTag.c_str()), BstrArg(pairCut.c_str())), S_OK);
  ASSERT_EQ(object->AddStartEnd(BstrArg(u"<a>"), BstrArg(u"</a>")), S_OK);
  ComPtr<Recordset> tags;
  ASSERT_EQ(object->GetStartEndTags(tags.Out()), S_OK);
  EXPECT_EQ(RecordsetView(tags.get()).Columns(),
            (std::vector<ColumnView>{{u"start_tag", adVarWChar, 256}, {u"end_tag", adVarWChar, 256}}));
  EXPECT_EQ(RowsOf(tags.get()), Rows({{u"<b>", u"</b>"},
                                      {longTag.substr(0, 256), WString(255, u'y')},
                                      {u"<a>", u"</a>"}}))
      << "cut to the column, never inside a surrogate pair";
}

// Starts with a call that succeeds, so the later failures come from what changed: the document
// passed or the state of the collection.
TEST_F(CollectionListsTest, CategorizeDocumentRefusesEveryFailureWithABareFail) {
  ComPtr<ToveldLib::IDocument> document;
  ASSERT_EQ(ComObjectOf<DocumentObject>::Create(IID_IDocument, document.OutVoid()), S_OK);
  document->put_Text(BstrArg(u"Apples and pears."));
  ComPtr<Recordset> categories;
  ASSERT_EQ(object->CategorizeDocument(document.get(), categories.Out()), S_OK);
  // Category is a narrow adVarChar column, unlike the wide text columns of the other lists.
  EXPECT_EQ(RecordsetView(categories.get()).Columns(),
            (std::vector<ColumnView>{{u"Category", adVarChar, 256}, {u"Score", adDouble, -1}}));
  EXPECT_TRUE(RowsOf(categories.get()).empty()) << "no model, no category";

  ComPtr<ToveldLib::IQuery> query;
  ASSERT_EQ(ComObjectOf<QueryObject>::Create(IID_IQuery, query.OutVoid()), S_OK);
  // Clears old error information, so the "(none)" below shows that none of the three refusals left
  // a description.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(object->CategorizeDocument(nullptr, categories.Out()), E_FAIL);
  // A live COM object of the wrong class, dressed up as a document. This works because every COM
  // interface begins with the IUnknown methods: the server can ask for the interface it needs and
  // must do so before it calls a document method.
  EXPECT_EQ(object->CategorizeDocument(reinterpret_cast<ToveldLib::IDocument*>(query.get()), categories.Out()),
            E_FAIL);
  ASSERT_EQ(object->DisableCollection(), S_OK);
  EXPECT_EQ(object->CategorizeDocument(document.get(), categories.Out()), E_FAIL) << "the core's refusal";
  EXPECT_EQ(ErrorDescription(), u"(none)");
  // Gives the collection back enabled, as the fixture opened it, before it is closed.
  ASSERT_EQ(object->EnableCollection(), S_OK);
}

// A VARIANT for DeletePartitions: a reference to a VARIANT that holds a
// reference to `array`.
struct IdsArgument {
  // "held" points at the member "array" and "outer" at "held". A copy would still point into the
  // original, which is why copying is deleted.
  explicit IdsArgument(SAFEARRAY* ids) : array(ids) {
    VariantInit(&held);
    held.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    held.byref = &array;
    VariantInit(&outer);
    outer.vt = VT_BYREF | VT_VARIANT;
    outer.byref = &held;
  }
  // The two VARIANTs are references and own nothing, so destroying the array is the whole cleanup.
  ~IdsArgument() { SafeArrayDestroy(array); }
  IdsArgument(const IdsArgument&) = delete;
  IdsArgument& operator=(const IdsArgument&) = delete;

  SAFEARRAY* array;
  VARIANT held;
  VARIANT outer;
};

// A one-dimensional array of VARIANTs: the numbers, or the texts where
// the number is -1.
SAFEARRAY* IdArray(std::vector<std::pair<int32_t, const char16_t*>> ids) {
  // Indices start at 0, and an empty list gives an array of no elements. The caller owns the array
  // and must destroy it, through IdsArgument or VariantClear.
  SAFEARRAYBOUND bound{static_cast<uint32_t>(ids.size()), 0};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
  for (size_t i = 0; i < ids.size(); ++i) {
    VARIANT value;
    VariantInit(&value);
    // The text pointer decides, not the number: null stores a VT_I2, otherwise the text is stored
    // and the number is ignored, as in {0, u"three"}.
    if (ids[i].second == nullptr) {
      value.vt = VT_I2;
      value.iVal = static_cast<int16_t>(ids[i].first);
    } else {
      value.vt = VT_BSTR;
      value.bstrVal = SysAllocString(ids[i].second);
    }
    const int32_t index = static_cast<int32_t>(i);
    // The array takes its own copy, string included, so the local value is cleared right after.
    SafeArrayPutElement(array, &index, &value);
    VariantClear(&value);
  }
  return array;
}

// Three partitions join the one the collection starts with. The refused arguments name partition
// 2, which exists, so a wrongly accepted call would shorten the list.
TEST_F(CollectionListsTest, PartitionsAreListedAndDeletedOnlyForTheirArrayShape) {
  ASSERT_EQ(object->AddPartition(BstrArg(FolderOf(u"second").c_str())), S_OK);
  ASSERT_EQ(object->AddPartition(BstrArg(FolderOf(u"third").c_str())), S_OK);
  ASSERT_EQ(object->AddPartition(BstrArg(FolderOf(u"fourth").c_str())), S_OK);
  // Asks for a new recordset at each call, so it shows the state after the latest deletion.
  auto listed = [&] {
    ComPtr<Recordset> partitions;
    EXPECT_EQ(object->get_Partitions(partitions.Out()), S_OK);
    return RowsOf(partitions.get());
  };
  ComPtr<Recordset> partitions;
  ASSERT_EQ(object->get_Partitions(partitions.Out()), S_OK);
  EXPECT_EQ(RecordsetView(partitions.get()).Columns(), (std::vector<ColumnView>{{u"ID", adInteger, -1},
                                                                                {u"Location", adVarWChar, 256},
                                                                                {u"NumDocs", adInteger, -1},
                                                                                {u"NumSegments", adInteger, -1},
                                                                                {u"NumCached", adInteger, -1},
                                                                                {u"Status", adInteger, -1}}));
  // The expected rows come from the core's own list, so locations and counts are not fixed in the
  // test.
  std::vector<PartitionInformation> core;
  collection->GetListOfPartitions(core);
  const Rows rows = listed();
  ASSERT_EQ(rows.size(), 4u);
  for (size_t i = 0; i < core.size(); ++i) {
    EXPECT_EQ(rows[i], (std::vector<std::u16string>{Id(core[i].partitionId), core[i].location,
                                                    Id(core[i].numberOfDocuments), Id(core[i].numberOfSegments),
                                                    Id(core[i].numberCached), Id(core[i].status)}));
  }
  // The deletions below address partitions by these ids.
  EXPECT_EQ(rows[2][0], u"I4:2");
  EXPECT_EQ(rows[3][0], u"I4:3");

  // Shapes other than a reference to a reference to a one-dimensional
  // array, and arrays with an id that is no number, delete nothing.
  {
    // The array sits directly in the VARIANT, with no reference at all. The VARIANT owns it and
    // stays alive for the next case.
    VARIANT byValue;
    VariantInit(&byValue);
    byValue.vt = VT_ARRAY | VT_VARIANT;
    byValue.parray = IdArray({{2, nullptr}});
    EXPECT_EQ(object->DeletePartitions(byValue, VARIANT_FALSE), E_FAIL);
    // One level of reference is present, but what it leads to holds the array by value. This
    // VARIANT owns nothing and needs no clearing.
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BYREF | VT_VARIANT;
    inner.byref = &byValue;
    EXPECT_EQ(object->DeletePartitions(inner, VARIANT_FALSE), E_FAIL) << "the array held by value";
    VariantClear(&byValue);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 2;
    EXPECT_EQ(object->DeletePartitions(number, VARIANT_FALSE), E_FAIL);
    // One element in each direction, so the number of dimensions is what sets it apart from an
    // accepted array.
    SAFEARRAYBOUND square[2] = {{1, 0}, {1, 0}};
    IdsArgument twoDimensions(SafeArrayCreate(VT_VARIANT, 2, square));
    EXPECT_EQ(object->DeletePartitions(twoDimensions.outer, VARIANT_FALSE), E_FAIL);
    // The first id is good and the second is not. Partition 2 must survive, so all ids have to be
    // read before any partition is deleted.
    IdsArgument notANumber(IdArray({{2, nullptr}, {0, u"three"}}));
    EXPECT_EQ(object->DeletePartitions(notANumber.outer, VARIANT_FALSE), E_FAIL);
    // The shape is right and there is nothing to delete, which counts as success.
    IdsArgument empty(IdArray({}));
    EXPECT_EQ(object->DeletePartitions(empty.outer, VARIANT_FALSE), S_OK);
  }
  EXPECT_EQ(listed().size(), 4u);

  // A VT_I2 and a text of digits are both accepted as ids, even mixed in one array.
  IdsArgument both(IdArray({{2, nullptr}, {0, u"3"}}));
  ASSERT_EQ(object->DeletePartitions(both.outer, VARIANT_FALSE), S_OK);
  const Rows left = listed();
  ASSERT_EQ(left.size(), 2u);
  // The partitions that remain keep their ids.
  EXPECT_EQ(left[0][0], u"I4:0");
  EXPECT_EQ(left[1][0], u"I4:1");
}

// The tree is root, Fruit, Apples, and below Apples the two leaves Green and Red. The ids are
// taken from AddTopic, not assumed, except the root's 0.
TEST_F(CollectionListsTest, TopicsGiveThePathFromTheRootAndTheChildren) {
  const Ref<Topics> topics = collection->GetTopics();
  const int32_t fruit = topics->AddTopic(0, u"Fruit", 1);
  const int32_t apples = topics->AddTopic(fruit, u"Apples", 2);
  const int32_t green = topics->AddTopic(apples, u"Green", 3);
  const int32_t red = topics->AddTopic(apples, u"Red", 3);
  // The root's name is not set by the test, so it is read from the core.
  const std::u16string root = topics->FindTopic(0)->GetName();

  VARIANT path;
  VARIANT children;
  VariantInit(&path);
  VariantInit(&children);
  ASSERT_EQ(object->GetTopics(apples, &path, &children), S_OK);
  using Pairs2 = std::vector<std::pair<std::u16string, std::u16string>>;
  // The path runs from the root down to the topic asked for, both included. For Apples that is
  // three pairs of name and id.
  EXPECT_EQ(Pairs(path), (Pairs2{{root, Id(0)}, {u"Fruit", Id(fruit)}, {u"Apples", Id(apples)}}));
  EXPECT_EQ(Pairs(children), (Pairs2{{u"Green", Id(green)}, {u"Red", Id(red)}}));

  ASSERT_EQ(object->GetTopics(0, &path, &children), S_OK);
  EXPECT_EQ(Pairs(path), (Pairs2{{root, Id(0)}}));
  // Direct children only: Apples lies two levels below the root and is not listed.
  EXPECT_EQ(Pairs(children), (Pairs2{{u"Fruit", Id(fruit)}}));
  ASSERT_EQ(object->GetTopics(red, &path, &children), S_OK);
  // A leaf still gives a two-dimensional array, just without rows; Pairs checks its type and
  // dimensions as well.
  EXPECT_TRUE(Pairs(children).empty());
  VariantClear(&path);
  VariantClear(&children);

  // An id that AddTopic did not return. Both VARIANTs were cleared just before, and the refusal
  // must leave them empty.
  EXPECT_EQ(object->GetTopics(red + 100, &path, &children), E_INVALIDARG);
  EXPECT_EQ(path.vt, VT_EMPTY);
  EXPECT_EQ(children.vt, VT_EMPTY);
}

TEST_F(CollectionListsTest, LanguagesAndSummaryAreOneDimensionalArrays) {
  VARIANT languages;
  VariantInit(&languages);
  // Filled beforehand with a string, to show that the call replaces what the VARIANT held.
  languages.vt = VT_BSTR;
  languages.bstrVal = SysAllocString(u"replaced");
  ASSERT_EQ(object->get_Languages(&languages), S_OK);
  ASSERT_EQ(languages.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(SafeArrayGetDim(languages.parray), 1u);
  // Starts at a value other than the expected one, so a bound query that writes nothing fails the
  // check. With a lower bound of 0, an upper bound of -1 means no elements.
  int32_t upper = 0;
  SafeArrayGetUBound(languages.parray, 1, &upper);
  EXPECT_EQ(upper, -1) << "a local collection lists no language";
  VariantClear(&languages);

  ASSERT_EQ(Add(*collection, MakeDocument(u"Apples grow in the orchard. Pears ripen later in the year. "
                                          u"The harvest ends in autumn.",
                                          u"http://a/1")),
            0);
  collection->Flush(false);
  std::vector<WString> sentences;
  // The core's sentences are the expected values, so the test does not depend on which ones the
  // summary picks.
  collection->GetDocumentSummary(u"http://a/1", 100, sentences);
  // Two sentences at least, so the comparison below covers order and not just a single element.
  ASSERT_GE(sentences.size(), 2u);
  VARIANT summary;
  VariantInit(&summary);
  ASSERT_EQ(object->GetSummary(BstrArg(u"http://a/1"), 100, &summary), S_OK);
  ASSERT_EQ(summary.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(SafeArrayGetDim(summary.parray), 1u);
  SafeArrayGetUBound(summary.parray, 1, &upper);
  // The bound is inclusive, so three sentences give 2. The ASSERT keeps the loop from reading past
  // the end of the core's list.
  ASSERT_EQ(upper + 1, static_cast<int32_t>(sentences.size()));
  for (int32_t i = 0; i <= upper; ++i) EXPECT_EQ(Element(summary.parray, {i}), sentences[i]) << i;
  VariantClear(&summary);
}

}  // namespace
}  // namespace Toveld::Testing
