// The per-thread cache of recent stems: a hit needs the same algorithm and
// the same units, and over-long words or stems are never kept.
#include "index/analysis/StemCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/Utf8.h"

namespace Toveld {
namespace {

std::string Found(const StemCache& cache, int32_t algorithm, WStringView word) {
  WChar out[StemCache::kCachedUnits + 1];
  const int32_t length = cache.Find(algorithm, word.data(), static_cast<int32_t>(word.size()), out);
  if (length < 0) return "<none>";
  EXPECT_EQ(out[length], 0);
  return ToUtf8String(WStringView(out, static_cast<size_t>(length)));
}

void Keep(StemCache& cache, int32_t algorithm, WStringView word, WStringView stem) {
  cache.Keep(algorithm, word.data(), static_cast<int32_t>(word.size()), stem.data(),
             static_cast<int32_t>(stem.size()));
}

TEST(StemCacheTest, AHitNeedsTheSameAlgorithmAndTheSameUnits) {
  auto cache = std::make_unique<StemCache>();
  Keep(*cache, 1, u"cats", u"cat");
  EXPECT_EQ(Found(*cache, 1, u"cats"), "cat");
  // Some of these share the entry's slot; none may take its stem.
  for (int32_t algorithm = 2; algorithm < 20000; ++algorithm) {
    ASSERT_EQ(Found(*cache, algorithm, u"cats"), "<none>") << algorithm;
  }
  for (WChar a = u'a'; a <= u'z'; ++a) {
    for (WChar b = u'a'; b <= u'z'; ++b) {
      for (WChar c = u'a'; c <= u'z'; ++c) {
        const WChar word[] = {a, b, c, u's'};
        if (WStringView(word, 4) == u"cats") continue;
        ASSERT_EQ(Found(*cache, 1, WStringView(word, 4)), "<none>") << ToUtf8String(WStringView(word, 4));
      }
    }
  }
  EXPECT_EQ(Found(*cache, 1, u"cat"), "<none>");
  EXPECT_EQ(Found(*cache, 1, u"catss"), "<none>");
}

TEST(StemCacheTest, OnlyShortWordsAndStemsAreKept) {
  auto cache = std::make_unique<StemCache>();
  const WString longest(StemCache::kCachedUnits, u'a');
  const WString tooLong(StemCache::kCachedUnits + 1, u'b');
  Keep(*cache, 1, longest, longest);
  Keep(*cache, 1, tooLong, u"b");
  Keep(*cache, 1, u"c", tooLong);
  EXPECT_EQ(Found(*cache, 1, longest), ToUtf8String(longest));
  EXPECT_EQ(Found(*cache, 1, tooLong), "<none>");
  EXPECT_EQ(Found(*cache, 1, u"c"), "<none>");
  // An empty stem is a stem.
  Keep(*cache, 1, u"d", u"");
  EXPECT_EQ(Found(*cache, 1, u"d"), "");
}

}  // namespace
}  // namespace Toveld
