/*
 * Pins the exact results of string hashing, of number-to-text conversion and of OLE date
 * conversion. Most checks compare with literal values; the sortable texts are also compared
 * pairwise over a sorted list, because their purpose is that text order follows numeric order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "runtime/Hash.h"
#include "platform/automation/OleDate.h"
#include "runtime/SortableNumbers.h"

namespace Toveld {
namespace {

TEST(HashTest, RotatingXorHashes) {
  EXPECT_EQ(HashWideString(u""), 0u);
  EXPECT_EQ(HashWideString(u"A"), 0x41u);
  // The hash moves left by 4 bits before the next unit is XORed in: 0x41 becomes 0x410, and 0x410
  // ^ 0x42 is 0x452.
  EXPECT_EQ(HashWideString(u"AB"), 0x452u);
  EXPECT_EQ(HashWideCString(u"AB"), 0x452u);
  EXPECT_EQ(CaseInsensitiveHash(u"AB"), HashWideString(u"ab"));
  EXPECT_EQ(CaseInsensitiveHashNarrow(u"Ab"), HashWideString(u"ab"));
  // Eight units rotate the first one by 28 bits: its top bits come round.
  EXPECT_EQ(HashWideString(WString(1, 0xF000) + WString(7, 0)), 0x0F00u);
}

// Inserting an equal string again adds nothing, and lookup is case-sensitive, giving null for an
// absent string.
TEST(HashTest, WideStringSetFindsExactEntries) {
  WideStringSet set;
  set.Insert(u"the");
  set.Insert(u"the");
  EXPECT_EQ(set.size(), 1u);
  ASSERT_NE(set.Find(u"the"), nullptr);
  EXPECT_EQ(*set.Find(u"the"), u"the");
  EXPECT_EQ(set.Find(u"The"), nullptr);
}

// The first two digits are 50 plus the digit count, or 50 minus it for negatives, so longer
// numbers sort further from zero. Negative digits are complemented to nines: -123 gives 47, then
// 999 - 123 = 876.
TEST(SortableNumbersTest, TextOrderEqualsNumericOrder) {
  EXPECT_EQ(SortableIntText(0), u"510");
  EXPECT_EQ(SortableIntText(5), u"515");
  EXPECT_EQ(SortableIntText(123), u"53123");
  EXPECT_EQ(SortableIntText(-5), u"494");
  EXPECT_EQ(SortableIntText(-123), u"47876");
  EXPECT_EQ(SortableIntText(INT32_MAX), u"602147483647");
  EXPECT_EQ(SortableIntText(-INT32_MAX), u"407852516352");

  std::vector<int32_t> values = {-INT32_MAX, -1000000, -100, -99, -10, -9, -1, 0,
                                 1, 9, 10, 99, 100, 1000000, INT32_MAX};
  // Spreads values from -7919000 to 7911081, which brings in a second 0; equal neighbours are
  // skipped below because they cannot be strictly ordered.
  for (int i = 0; i < 2000; ++i) values.push_back((i - 1000) * 7919);
  std::sort(values.begin(), values.end());
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i - 1] == values[i]) continue;
    EXPECT_LT(SortableIntText(values[i - 1]), SortableIntText(values[i]))
        << values[i - 1] << " vs " << values[i];
  }
}

TEST(SortableNumbersTest, Int64ToText) {
  // The magnitude of INT64_MIN does not fit in int64_t, so it cannot simply be negated first.
  EXPECT_EQ(Int64ToText(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Int64ToText(0), "0");
}

TEST(OleDateTest, ConvertsAcrossTheAcceptedRange) {
  struct Case {
    double date;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0},
      {1.5, 1899, 12, 31, 12, 0, 0},
      {-1.25, 1899, 12, 29, 6, 0, 0},  // the fraction is the time of day
      {36526.0, 2000, 1, 1, 0, 0, 0},
      {36526.0 + 0.99999999, 2000, 1, 2, 0, 0, 0},  // rounds to the next second
      {-657434.0, 100, 1, 1, 0, 0, 0},
      {2958465.0, 9999, 12, 31, 0, 0, 0},
  };
  for (const Case& c : cases) {
    struct tm t;
    ASSERT_TRUE(OleDateToTm(c.date, t)) << c.date;
    // tm_year counts from 1900 and tm_mon from 0, so the year 100 is stored as -1800.
    EXPECT_EQ(t.tm_year + 1900, c.year) << c.date;
    EXPECT_EQ(t.tm_mon + 1, c.month) << c.date;
    EXPECT_EQ(t.tm_mday, c.day) << c.date;
    EXPECT_EQ(t.tm_hour, c.hour) << c.date;
    EXPECT_EQ(t.tm_min, c.minute) << c.date;
    EXPECT_EQ(t.tm_sec, c.second) << c.date;
    EXPECT_EQ(t.tm_isdst, -1);
  }
}

// The first two dates lie one day outside the accepted ends. The third is NaN, for which every
// ordered comparison is false, so it must be refused as well.
TEST(OleDateTest, RefusesDatesOutsideTheYears100To9999) {
  struct tm t;
  EXPECT_FALSE(OleDateToTm(-657435.0, t));
  EXPECT_FALSE(OleDateToTm(2958466.0, t));
  EXPECT_FALSE(OleDateToTm(0.0 / 0.0, t));
}

}  // namespace
}  // namespace Toveld
