// The document-number space of parts: every number maps to the part that
// holds it, for every count of parts from one to seventeen.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "index/multi/DocumentBases.h"

namespace Toveld {
namespace {

TEST(DocumentBasesTest, EveryNumberMapsToItsPart) {
  std::mt19937 rng(5);
  for (int parts = 1; parts <= 17; ++parts) {
    DocumentBases bases;
    for (int i = 0; i < parts; ++i) bases.Add(1 + static_cast<int32_t>(rng() % (i % 3 == 0 ? 1 : 6)));
    const std::vector<int32_t>& list = bases.Bases();
    EXPECT_EQ(bases.PartOf(-1), -1);
    EXPECT_EQ(bases.PartOf(bases.Total()), -1);
    for (int32_t d = 0; d < bases.Total(); ++d) {
      const auto expected = static_cast<int32_t>(std::upper_bound(list.begin(), list.end(), d) - list.begin()) - 1;
      ASSERT_EQ(bases.PartOf(d), expected) << parts << " parts, document " << d;
      ASSERT_LE(bases.Base(expected), d);
      ASSERT_LT(d, bases.Base(expected + 1));
    }
  }
}

}  // namespace
}  // namespace Toveld
