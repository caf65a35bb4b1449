// Attribute comparisons in queries over a collection on disk, counted
// against the documents' own values: string, number and time attributes
// sortable and not, values that some document holds, that none does,
// documents without a value, and attributes the collection does not
// define. The documents lie in two partitions and several segments.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

constexpr int32_t kDocuments = 330;

// Document i holds "section" libs, utils or net (100 each) while i < 300;
// the last 30 have no section.
std::optional<WString> SectionOf(int32_t i) {
  static const WString kSections[] = {u"libs", u"utils", u"net"};
  if (i >= 300) return std::nullopt;
  return kSections[i % 3];
}

// 2020-01-01 00:00 UTC.
constexpr int32_t kFirstDay = 1577836800;
constexpr int32_t kDay = 86400;

// Document i was modified on day i % 100 from kFirstDay on; the last 15
// have no time.
std::optional<int64_t> ModifiedOf(int32_t i) {
  if (i >= 315) return std::nullopt;
  return kFirstDay + (i % 100) * kDay;
}

// Document i holds an even "year" from -60 to 60, negative ones and 0
// among them, unless i is a multiple of 5 (66 documents without one). No
// document holds -1, the sort value of a document without a value.
std::optional<int64_t> YearOf(int32_t i) {
  if (i % 5 == 0) return std::nullopt;
  return (i % 61) * 2 - 60;
}

WString Decimal(int64_t value) { return WidenLatin1(std::to_string(value)); }

// Whether `order` (a comparison of two values: negative, 0, positive)
// holds for the operator `op`.
bool Holds(const WString& op, int order) {
  if (op == u"=") return order == 0;
  if (op == u"!=") return order != 0;
  if (op == u"<") return order < 0;
  if (op == u"<=") return order <= 0;
  if (op == u">") return order > 0;
  return op == u">=" && order >= 0;
}

const WString kOperators[] = {u"=", u"!=", u"<", u"<=", u">", u">="};

class AttributeComparisonTest : public CollectionFixture, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    collection_ = Open();
    const WString second = FolderOf(u"second");
    std::filesystem::create_directories(ToUtf8String(second));
    collection_->AddPartition(second);
    collection_->SetAllowEstimatedResultCount(false);
    collection_->AddAttribute2(u"section", u"", true, Sortable(), false, kAttributeString, false);
    // As the crawlers declare it, or sortable.
    collection_->AddAttribute2(u"__modified", u"LMT", true, Sortable(), false, kAttributeTime, false);
    collection_->AddAttribute2(u"year", u"", true, Sortable(), false, kAttributeInteger, false);
    before_ = static_cast<int32_t>(time(nullptr)) - 1;
    for (int32_t i = 0; i < kDocuments; ++i) {
      std::vector<std::pair<WString, WString>> attributes;
      if (const auto modified = ModifiedOf(i)) attributes.emplace_back(u"__modified", Decimal(*modified));
      if (const auto year = YearOf(i)) attributes.emplace_back(u"year", Decimal(*year));
      if (const auto section = SectionOf(i)) attributes.emplace_back(u"section", *section);
      ASSERT_EQ(Add(*collection_, MakeDocument(u"Row " + WidenLatin1(std::to_string(i)),
                                               u"http://rows/" + WidenLatin1(std::to_string(i)), attributes)),
                0);
      if (i % 120 == 119) collection_->Flush(false);
    }
    collection_->Flush(false);
  }
  void TearDown() override {
    collection_->CloseCollection();
    collection_ = nullptr;
  }

  static bool Sortable() { return GetParam(); }

  int32_t Count(const WString& query, const WString& filters = u"") {
    QueryRequest request;
    request.queryType = kQueryTypeBooleanOr;
    request.query = query;
    request.filters = filters;
    SearchResultSet results;
    EXPECT_TRUE(collection_->Search(request, 1, 10, results));
    return results.numberOfResults;
  }

  Ref<CollectionImpl> collection_;
  // A time before every document was written.
  int32_t before_ = 0;
};

// The documents whose section compares with `value` as `op` says, in the
// order of 16-bit units; a document without a section compares with nothing.
int32_t ExpectedSections(const WString& op, const WString& value) {
  int32_t count = 0;
  for (int32_t i = 0; i < kDocuments; ++i) {
    const auto section = SectionOf(i);
    if (section && Holds(op, section->compare(value))) ++count;
  }
  return count;
}

// The documents whose number (`valueOf`) compares with `value` as `op`
// says; a document without one compares with nothing.
int32_t ExpectedNumbers(std::optional<int64_t> (*valueOf)(int32_t), const WString& op, int64_t value) {
  int32_t count = 0;
  for (int32_t i = 0; i < kDocuments; ++i) {
    const auto held = valueOf(i);
    if (held && Holds(op, *held < value ? -1 : *held > value ? 1 : 0)) ++count;
  }
  return count;
}

TEST_P(AttributeComparisonTest, StringComparisonsCountTheDocumentsThatHoldSuchAValue) {
  // Present values, one below all, one between two, one above all.
  const WString values[] = {u"libs", u"net", u"utils", u"aaa", u"m", u"nosuch", u"zzz"};
  for (const WString& op : kOperators) {
    for (const WString& value : values) {
      const WString query = u"@section " + op + u" " + value;
      SCOPED_TRACE(ToUtf8String(query));
      // Without a sort order only equality has a meaning.
      const int32_t expected = Sortable() || op == u"=" ? ExpectedSections(op, value) : 0;
      EXPECT_EQ(Count(query), expected);
      EXPECT_EQ(Count(u"", query), expected);  // as the filter of an attribute-only search
    }
  }
  // Values are matched ignoring letter case (filters are not lower-cased).
  EXPECT_EQ(Count(u"", u"@section = LIBS"), 100);
}

// Times are seconds since 1970-01-01 00:00 UTC in decimal, sortable or not.
TEST_P(AttributeComparisonTest, TimeComparisonsReadTheValueAsSeconds) {
  // A present time, one between two, one below all, one above all.
  const int64_t values[] = {*ModifiedOf(50), *ModifiedOf(50) + 1, kFirstDay - 1, *ModifiedOf(99) + kDay};
  for (const WString& op : kOperators) {
    for (const int64_t value : values) {
      const WString query = u"@__modified " + op + u" " + Decimal(value);
      SCOPED_TRACE(ToUtf8String(query));
      EXPECT_EQ(Count(query), ExpectedNumbers(ModifiedOf, op, value));
      EXPECT_EQ(Count(u"", query), ExpectedNumbers(ModifiedOf, op, value));
    }
  }
  // A quoted value is read the same way.
  EXPECT_EQ(Count(u"@__modified < \"" + Decimal(*ModifiedOf(10)) + u"\""), 40);
  // Every collection keeps the time each document was written.
  EXPECT_EQ(Count(u"@__inserted > " + Decimal(before_)), kDocuments);
  EXPECT_EQ(Count(u"@__inserted <= " + Decimal(before_)), 0);
}

// Signed numbers, sortable or not; a document without a number matches no
// comparison, -1 (its sort value) and != included.
TEST_P(AttributeComparisonTest, NumberComparisonsCountOnlyTheDocumentsThatHoldANumber) {
  // Present values (the lowest, 0, the highest), one between two, -1, one
  // below all, one above all.
  const int64_t values[] = {-60, 0, 60, 1, -1, -61, 61};
  for (const WString& op : kOperators) {
    for (const int64_t value : values) {
      const WString query = u"@year " + op + u" \"" + Decimal(value) + u"\"";
      SCOPED_TRACE(ToUtf8String(query));
      EXPECT_EQ(Count(query), ExpectedNumbers(YearOf, op, value));
      EXPECT_EQ(Count(u"", query), ExpectedNumbers(YearOf, op, value));
    }
  }
}

TEST_P(AttributeComparisonTest, AComparisonOnAnUndefinedAttributeMatchesNothing) {
  for (const WString& op : kOperators) {
    const WString query = u"@sectoin " + op + u" libs";
    SCOPED_TRACE(ToUtf8String(query));
    EXPECT_EQ(Count(query), 0);
    EXPECT_EQ(Count(u"", query), 0);
    EXPECT_EQ(Count(u"row", query), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(SortableOrNot, AttributeComparisonTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Sortable" : "Unsorted"; });

}  // namespace
}  // namespace Toveld::Testing
