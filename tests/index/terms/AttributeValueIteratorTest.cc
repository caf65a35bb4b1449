// Attribute-value iteration over the reserved attribute terms of an index.
#include <gtest/gtest.h>

#include <vector>

#include "index/terms/AttributeValueIterator.h"
#include "index/segment/SegmentReader.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/TestSegment.h"

namespace Toveld {
namespace {

using Testing::MakePostings;

class AttributeValueIteratorTest : public testing::Test {
 protected:
  void SetUp() override {
    Testing::WriteTestSegment(*dir_, u"s",
                              {{u" .a.lang.de", MakePostings({{0, {0}}})},
                               {u" .a.lang.en", MakePostings({{1, {0}}})},
                               {u" .a.lastmod.20240101", MakePostings({{0, {0}}})},
                               {u" .a.size.10", MakePostings({{1, {0}}})},
                               {u"word", MakePostings({{1, {3}}})}});
    reader_ = MakeRef<SegmentReader>(dir_, u"s", 2);
  }

  // The range the collection hands out for an attribute and a value start.
  StringArrayRange Range(const WString& name, const WString& valueStart = u"") {
    const WString prefix = u" .a." + name + u".";
    return StringArrayRange(
        AttributeValueIterator(reader_->GetWordStream(prefix + valueStart), prefix + valueStart,
                               static_cast<int32_t>(prefix.size())),
        AttributeValueIterator());
  }

  static std::vector<WString> Values(StringArrayRange range) {
    std::vector<WString> values;
    for (AttributeValueIterator it = range.begin; it != range.end; ++it) values.push_back(*it);
    return values;
  }

  Ref<Directory> dir_ = MakeRef<RAMDirectory>();
  Ref<SegmentReader> reader_;
};

// After de and en comes a term of another attribute whose name shares the
// first letters: the iteration ends there.
TEST_F(AttributeValueIteratorTest, ValuesOfOneAttributeThenEnd) {
  EXPECT_EQ(Values(Range(u"lang")), (std::vector<WString>{u"de", u"en"}));
  EXPECT_EQ(Values(Range(u"lang", u"e")), (std::vector<WString>{u"en"}));
  EXPECT_EQ(Values(Range(u"lastmod")), (std::vector<WString>{u"20240101"}));
}

TEST_F(AttributeValueIteratorTest, AttributeWithoutValuesGivesAnEmptyRange) {
  StringArrayRange range = Range(u"author");
  EXPECT_TRUE(range.begin == range.end);
  EXPECT_TRUE(Values(Range(u"lang", u"fr")).empty());
  EXPECT_TRUE(Values(Range(u"zzz")).empty());
}

TEST_F(AttributeValueIteratorTest, AdvancingPastTheLastTermEnds) {
  AttributeValueIterator it(reader_->GetWordStream(u"word"), u"word", 0);
  ASSERT_FALSE(it == AttributeValueIterator());
  EXPECT_EQ(*it, u"word");
  ++it;
  EXPECT_TRUE(it == AttributeValueIterator());
  ++it;
  EXPECT_TRUE(it == AttributeValueIterator());
}

TEST_F(AttributeValueIteratorTest, IteratorsShowingTheSameValueCompareEqual) {
  StringArrayRange a = Range(u"lang");
  StringArrayRange b = Range(u"lang");
  EXPECT_TRUE(a.begin == b.begin);
  ++b.begin;
  EXPECT_FALSE(a.begin == b.begin);
  EXPECT_TRUE(a.begin != b.begin);
  ++a.begin;
  EXPECT_TRUE(a.begin == b.begin);
  // A copy shares the enumerator: advancing one moves what both show.
  AttributeValueIterator copy = a.begin;
  ++copy;
  EXPECT_TRUE(copy == AttributeValueIterator());
}

// The prefix is compared without regard to case.
TEST_F(AttributeValueIteratorTest, PrefixIgnoresCase) {
  AttributeValueIterator it(reader_->GetWordStream(u" .a.lang."), u" .A.LANG.", 9);
  std::vector<WString> values;
  for (; it != AttributeValueIterator(); ++it) values.push_back(*it);
  EXPECT_EQ(values, (std::vector<WString>{u"de", u"en"}));
}

}  // namespace
}  // namespace Toveld
