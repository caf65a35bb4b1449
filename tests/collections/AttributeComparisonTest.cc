// Attribute comparisons in queries over a collection on disk, counted
// against the documents' own values: string attributes sortable and not,
// values that some document holds, that none does, and attributes the
// collection does not define. The documents lie in two partitions and
// several segments.
#include <filesystem>
#include <functional>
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

class AttributeComparisonTest : public CollectionFixture, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    collection_ = Open();
    const WString second = FolderOf(u"second");
    std::filesystem::create_directories(ToUtf8String(second));
    collection_->AddPartition(second);
    collection_->SetAllowEstimatedResultCount(false);
    collection_->AddAttribute2(u"section", u"", true, Sortable(), false, kAttributeString, false);
    for (int32_t i = 0; i < kDocuments; ++i) {
      std::vector<std::pair<WString, WString>> attributes;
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
};

// The documents whose section compares with `value` as `op` says, in the
// order of 16-bit units; a document without a section compares with nothing.
int32_t Expected(const WString& op, const WString& value) {
  const std::pair<const char16_t*, std::function<bool(int)>> kOperators[] = {
      {u"=", [](int c) { return c == 0; }},  {u"!=", [](int c) { return c != 0; }},
      {u"<", [](int c) { return c < 0; }},   {u"<=", [](int c) { return c <= 0; }},
      {u">", [](int c) { return c > 0; }},   {u">=", [](int c) { return c >= 0; }},
  };
  int32_t count = 0;
  for (const auto& [name, holds] : kOperators) {
    if (op != name) continue;
    for (int32_t i = 0; i < kDocuments; ++i) {
      const auto section = SectionOf(i);
      if (section && holds(section->compare(value))) ++count;
    }
  }
  return count;
}

TEST_P(AttributeComparisonTest, StringComparisonsCountTheDocumentsThatHoldSuchAValue) {
  const WString operators[] = {u"=", u"!=", u"<", u"<=", u">", u">="};
  // Present values, one below all, one between two, one above all.
  const WString values[] = {u"libs", u"net", u"utils", u"aaa", u"m", u"nosuch", u"zzz"};
  for (const WString& op : operators) {
    for (const WString& value : values) {
      const WString query = u"@section " + op + u" " + value;
      SCOPED_TRACE(ToUtf8String(query));
      // Without a sort order only equality has a meaning.
      const int32_t expected = Sortable() || op == u"=" ? Expected(op, value) : 0;
      EXPECT_EQ(Count(query), expected);
      EXPECT_EQ(Count(u"", query), expected);  // as the filter of an attribute-only search
    }
  }
  // Values are matched ignoring letter case (filters are not lower-cased).
  EXPECT_EQ(Count(u"", u"@section = LIBS"), 100);
}

TEST_P(AttributeComparisonTest, AComparisonOnAnUndefinedAttributeMatchesNothing) {
  for (const WString op : {u"=", u"!=", u"<", u"<=", u">", u">="}) {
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
