/*
 * Builds search results from hand-made result sets over a real collection and checks what a client
 * can read from them: the main recordset, the passage recordset, the topics and the result count.
 * The fixture sets up the returned attributes, Build runs BuildSearchResults, and the Column
 * helpers read one column's definition or values through RecordsetView. The tests cover column
 * order and sizes, value conversion, limits, and failures forced in the recordset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "platform/ado/MemoryRecordset.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/Variant.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "server/com/ComTime.h"
#include "server/com/SearchResultsBuilder.h"
#include "tests/server/com/ComArguments.h"
#include "tests/server/com/RecordsetView.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

using ToveldLib::ISearchResults;

// Makes one hit whose named strings become String attributes. Tests add Integer and Time
// attributes to the hit themselves.
ResultHit Hit(double score, int32_t hitCount, std::vector<WString> passages,
              std::vector<std::pair<WString, WString>> strings = {}) {
  ResultHit hit;
  hit.score = score;
  hit.hitCount = hitCount;
  hit.passage = std::move(passages);
  for (auto& [name, value] : strings) hit.attributes.push_back(MakeRef<DocAttribute>(name, value, kAttributeString));
  return hit;
}

// Uses the same "%.10g" format as RecordsetView, so expected and shown numbers are rounded alike.
WString Number(double value) { return UTF8ToWide(Format("%.10g", value)); }
WString R8(double value) { return u"R8:" + Number(value); }

// A collection whose results carry "author" (String), "pages" (Integer)
// and "when" (Time); "hidden" is not returned with results.
class SearchResultsBuilderTest : public CollectionFixture {
 protected:
  SearchResultsBuilderTest() : collection(Open()) {
    // The attributes are added out of name order, so the sorted columns expected later cannot
    // simply be the order of adding. The third argument is what sets "hidden" apart from "author":
    // false keeps the attribute out of the results.
    collection->AddAttribute2(u"when", u"", true, true, false, kAttributeTime, false);
    collection->AddAttribute2(u"author", u"", true, false, false, kAttributeString, false);
    collection->AddAttribute2(u"pages", u"", true, true, false, kAttributeInteger, false);
    collection->AddAttribute2(u"hidden", u"", false, false, false, kAttributeString, false);
  }
  ~SearchResultsBuilderTest() override {
    // A fatal assertion can end a test before it clears its forced failure, so it is cleared here
    // as well.
    MemoryRecordset::ClearFailures();
    collection->CloseCollection();
  }

  // The results object of `set` with `columns` passage columns.
  ComPtr<ISearchResults> Build(const SearchResultSet& set, int32_t columns = 1) {
    ComPtr<ISearchResults> results;
    EXPECT_EQ(BuildSearchResults(*collection, set, columns, results.Out()), S_OK);
    return results;
  }

  // The columns the collection's own returned attributes add before ours.
  std::vector<std::u16string> ColumnNames(ISearchResults* results) {
    ComPtr<Recordset> recordset;
    results->get_Results(recordset.Out());
    std::vector<std::u16string> names;
    for (const ColumnView& column : RecordsetView(recordset.get()).Columns()) names.push_back(column.name);
    return names;
  }

  // Finds a column's definition by name. A missing column fails the test and returns an empty
  // definition, so the caller's comparison still runs.
  ColumnView Column(ISearchResults* results, const std::u16string& name) {
    ComPtr<Recordset> recordset;
    results->get_Results(recordset.Out());
    for (const ColumnView& column : RecordsetView(recordset.get()).Columns()) {
      if (column.name == name) return column;
    }
    ADD_FAILURE() << "no column " << ToUtf8String(name);
    return {};
  }

  // This overload returns the values of one column, one per row, and is chosen by passing a
  // position instead of a name.
  std::vector<std::u16string> Column(ISearchResults* results, size_t index) {
    ComPtr<Recordset> recordset;
    results->get_Results(recordset.Out());
    std::vector<std::u16string> values;
    for (const auto& row : RecordsetView(recordset.get()).Rows()) values.push_back(row.at(index));
    return values;
  }

  // For an unknown name the result is the number of columns. Column() then throws from at() as
  // soon as there is a row, so a wrong name cannot read a neighbouring column.
  size_t IndexOf(ISearchResults* results, const std::u16string& name) {
    const std::vector<std::u16string> names = ColumnNames(results);
    return std::find(names.begin(), names.end(), name) - names.begin();
  }

  Ref<CollectionImpl> collection;
};

TEST_F(SearchResultsBuilderTest, ColumnsFollowTheReturnedAttributesInNameOrderThenTheFixedOnes) {
  SearchResultSet empty;
  // The count is set without adding any hit, which shows that get_NumResults reports the set's own
  // number (7) and not the number of rows.
  empty.numberOfResults = 7;
  ComPtr<ISearchResults> results = Build(empty);
  const std::vector<std::u16string> names = ColumnNames(results.get());
  // Three returned attributes and three fixed columns make at least six; the collection may add
  // returned attributes of its own.
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(std::vector<std::u16string>(names.end() - 3, names.end()),
            (std::vector<std::u16string>{u"__bestpassage", u"__score", u"__hitcount"}));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end() - 3));
  EXPECT_EQ(std::count(names.begin(), names.end(), u"hidden"), 0);
  // A String attribute column is at least 256 wide, while the passage column of an empty result
  // has size 1.
  EXPECT_EQ(Column(results.get(), u"author"), (ColumnView{u"author", adVarWChar, 256}));
  EXPECT_EQ(Column(results.get(), u"pages"), (ColumnView{u"pages", adInteger, -1}));
  EXPECT_EQ(Column(results.get(), u"when"), (ColumnView{u"when", adDate, -1}));
  EXPECT_EQ(Column(results.get(), u"__bestpassage"), (ColumnView{u"__bestpassage", adVarWChar, 1}));
  EXPECT_EQ(Column(results.get(), u"__score"), (ColumnView{u"__score", adDouble, -1}));
  ComPtr<Recordset> recordset;
  results->get_Results(recordset.Out());
  EXPECT_TRUE(RecordsetView(recordset.get()).Rows().empty());
  int32_t count = 0;
  results->get_NumResults(&count);
  EXPECT_EQ(count, 7);

  // Results read twice is one recordset; a search without topics has 0 x 3.
  ComPtr<Recordset> again;
  results->get_Results(again.Out());
  EXPECT_EQ(again.get(), recordset.get());
  VARIANT topics;
  ASSERT_EQ(results->get_Topics(&topics), S_OK);
  ASSERT_EQ(topics.vt, VT_ARRAY | VT_VARIANT);
  // -2 is neither of the expected bounds, so both must have been written by the calls.
  int32_t rows = -2, columns = -2;
  SafeArrayGetUBound(topics.parray, 1, &rows);
  SafeArrayGetUBound(topics.parray, 2, &columns);
  EXPECT_EQ(rows, -1);
  EXPECT_EQ(columns, 2);
  VariantClear(&topics);
}

TEST_F(SearchResultsBuilderTest, RowsCarryTypedValuesCleanedPassagesAndSizedStrings) {
  SearchResultSet set;
  // The passage holds a tab and a newline, which must come out as spaces, and the author is longer
  // than the usual 256.
  ResultHit first = Hit(2.5, 4, {u"line\tone\nend", u"second"}, {{u"author", WString(300, u'a')}});
  first.attributes.push_back(MakeRef<DocAttribute>(u"pages", u"42", kAttributeInteger));
  first.attributes.push_back(MakeRef<DocAttribute>(u"when", u"86400", kAttributeTime));
  set.results.push_back(first);
  // A hit without passages or attributes shows what each column holds when there is nothing to put
  // in it.
  set.results.push_back(Hit(1.0, 1, {}));
  ComPtr<ISearchResults> results = Build(set);

  // The String column is one wider than its longest value, 300 + 1. The best passage column gets
  // no such extra: "line one end" has 12 characters and the size is 12.
  EXPECT_EQ(Column(results.get(), u"author").definedSize, 301);
  EXPECT_EQ(Column(results.get(), u"__bestpassage").definedSize, 12);
  // Only the first passage of a hit is used here. A hit with none gives a single space, unlike a
  // missing attribute, which gives no value.
  EXPECT_EQ(Column(results.get(), IndexOf(results.get(), u"__bestpassage")),
            (std::vector<std::u16string>{u"line one end", u" "}));
  EXPECT_EQ(Column(results.get(), IndexOf(results.get(), u"pages")), (std::vector<std::u16string>{u"I4:42", u""}));
  EXPECT_EQ(Column(results.get(), IndexOf(results.get(), u"when")), (std::vector<std::u16string>{u"DATE:" + Number(TimeToDate(86400)), u""}));
  EXPECT_EQ(Column(results.get(), IndexOf(results.get(), u"__score")), (std::vector<std::u16string>{R8(2.5), R8(1.0)}));
  EXPECT_EQ(Column(results.get(), IndexOf(results.get(), u"__hitcount")),
            (std::vector<std::u16string>{u"I4:4", u"I4:1"}));

  SearchResultSet shortOnes;
  shortOnes.results.push_back(Hit(1.0, 1, {u"p"}, {{u"author", WString(10, u'b')}}));
  // Ten characters would need only 11, so the minimum of 256 stands.
  EXPECT_EQ(Column(Build(shortOnes).get(), u"author").definedSize, 256);

  // A String value too long for a 16-bit column size is cut to 32767.
  SearchResultSet huge;
  huge.results.push_back(Hit(1.0, 1, {WString(40000, u'x')}, {{u"author", WString(40000, u'y')}}));
  ComPtr<ISearchResults> cut = Build(huge);
  EXPECT_EQ(Column(cut.get(), u"author").definedSize, 32767);
  EXPECT_EQ(Column(cut.get(), u"__bestpassage").definedSize, 32767);
  // The value is cut along with the column size. At this limit both are 32767, so the extra place
  // that shorter strings get is gone.
  EXPECT_EQ(Column(cut.get(), IndexOf(cut.get(), u"author")).at(0).size(), 32767u);
}

TEST_F(SearchResultsBuilderTest, PassageColumnsHoldEachHitsPassagesAndAreClamped) {
  SearchResultSet set;
  // The passages have 2, 3 and 4 characters, so each column must be sized on its own. The sizes
  // expected below are one more than the longest text: 3, 4 and 5.
  set.results.push_back(Hit(3, 1, {u"a1", u"a22", u"a333"}));
  set.results.push_back(Hit(2, 1, {u"b1"}));
  set.results.push_back(Hit(1, 1, {}));
  ComPtr<ISearchResults> results = Build(set, 3);
  VARIANT passages;
  ASSERT_EQ(results->get_Passages(&passages), S_OK);
  ASSERT_NE(passages.vt, VT_EMPTY);
  ComPtr<Recordset> recordset;
  // QueryInterface gives the recordset pointer its own reference, so clearing the VARIANT
  // afterwards does not release the recordset.
  ASSERT_EQ(passages.punkVal->QueryInterface(IID_Recordset, recordset.OutVoid()), S_OK);
  VariantClear(&passages);
  RecordsetView view(recordset.get());
  EXPECT_EQ(view.Columns(), (std::vector<ColumnView>{{u"Passage1", adVarWChar, 3},
                                                     {u"Passage2", adVarWChar, 4},
                                                     {u"Passage3", adVarWChar, 5}}));
  // Hits with fewer passages than columns leave the rest blank, so every hit has a row and rows
  // stay in step with the hits.
  EXPECT_EQ(view.Rows(), (std::vector<std::vector<std::u16string>>{
                             {u"a1", u"a22", u"a333"}, {u"b1", u"", u""}, {u"", u"", u""}}));

  // Zero or a negative number of columns is no error: the call succeeds and the passages stay
  // VT_EMPTY.
  for (const int32_t none : {0, -3}) {
    ASSERT_EQ(Build(set, none)->get_Passages(&passages), S_OK);
    EXPECT_EQ(passages.vt, VT_EMPTY) << none;
  }
  // A request for 600 passage columns is cut to 512.
  ASSERT_EQ(Build(set, 600)->get_Passages(&passages), S_OK);
  ASSERT_EQ(passages.punkVal->QueryInterface(IID_Recordset, recordset.OutVoid()), S_OK);
  VariantClear(&passages);
  EXPECT_EQ(RecordsetView(recordset.get()).Columns().size(), 512u);
}

TEST_F(SearchResultsBuilderTest, FailuresNameTheirStageAndHandOutNothing) {
  SearchResultSet set;
  set.results.push_back(Hit(1, 1, {u"p"}));
  // A non-null start value, never dereferenced, lets the test see that the failing call sets the
  // pointer to null.
  ISearchResults* results = reinterpret_cast<ISearchResults*>(this);

  // Append fails while the columns are being defined. That stage reports DISP_E_EXCEPTION and puts
  // the original result, 8007000e, into the description.
  MemoryRecordset::FailCall(RecordsetCall::Append, E_OUTOFMEMORY);
  EXPECT_EQ(BuildSearchResults(*collection, set, 1, &results), DISP_E_EXCEPTION);
  EXPECT_EQ(results, nullptr);
  EXPECT_EQ(ErrorDescription(), WString(u"Failed to Create Record Set. COM Error:\nCode = 8007000e\n") +
                                    u"Code meaning = Not enough memory resources are available to complete this "
                                    u"operation.\nSource = \nDescription = \n");
  // Cleared before the next case; otherwise building would stop at Append again and never reach
  // the values.
  MemoryRecordset::ClearFailures();

  // Writing a value fails only once there is a row to fill, which is why the set holds a hit. This
  // stage returns the failing call's own result and leaves no error description.
  MemoryRecordset::FailCall(RecordsetCall::PutValue, E_FAIL);
  // The previous call set the pointer to null, so it is given a non-null value again for the same
  // check.
  results = reinterpret_cast<ISearchResults*>(this);
  EXPECT_EQ(BuildSearchResults(*collection, set, 1, &results), E_FAIL);
  EXPECT_EQ(results, nullptr);
  EXPECT_EQ(ErrorDescription(), u"(none)");
  MemoryRecordset::ClearFailures();
}

}  // namespace
}  // namespace Toveld::Testing
