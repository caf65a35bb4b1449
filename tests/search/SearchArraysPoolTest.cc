// Arrays kept from one search for the next: the pool hands back the storage
// it was given, and a record made in kept storage starts as clean as one
// made afresh.
#include "search/SearchArraysPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "search/records/SearchRecords.h"

namespace Toveld::Testing {
namespace {

// The arrays of `count` records that made `heapSize` hits with one passage
// each, every slot and cell written as a search would leave them.
std::vector<SearchArrays> UsedArrays(size_t count, int32_t heapSize) {
  std::vector<SearchArrays> arrays;
  for (size_t k = 0; k < count; ++k) {
    SearchParameters r;
    r.Allocate(heapSize, 1);
    for (ScoredHit& hit : r.hits) {
      hit.document = 7;
      hit.finalScore = 3.0;
      hit.passageRow[0] = 5;
    }
    r.hitKeys.assign(static_cast<size_t>(heapSize), 1.0);
    arrays.push_back(r.ReleaseArrays());
  }
  return arrays;
}

TEST(SearchArraysPoolTest, GivesBackTheStorageOfASetOfTheSameSize) {
  SearchArraysPool pool;
  std::vector<SearchArrays> given = UsedArrays(3, 500);
  const ScoredHit* storage = given[2].hits.data();
  pool.GiveBack(std::move(given));

  // Another size finds nothing kept and gets empty arrays.
  std::vector<SearchArrays> other = pool.Take(2);
  ASSERT_EQ(other.size(), 2u);
  EXPECT_TRUE(other[0].hits.empty());

  std::vector<SearchArrays> taken = pool.Take(3);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[2].hits.data(), storage);
  // Taken once only.
  EXPECT_TRUE(pool.Take(3)[2].hits.empty());
}

TEST(SearchArraysPoolTest, KeepsTheNewestSetsAndNoneTooLargeOrEmpty) {
  SearchArraysPool pool;
  // A set past the byte bound is not kept.
  const auto tooLarge = static_cast<int32_t>(SearchArraysPool::kMaxKeptBytes / sizeof(ScoredHit));
  pool.GiveBack(UsedArrays(1, tooLarge));
  EXPECT_TRUE(pool.Take(1)[0].hits.empty());

  // One set more than the pool keeps: the first given is dropped. A set
  // without storage given last takes no place.
  std::vector<const ScoredHit*> storage;
  for (size_t n = 0; n <= SearchArraysPool::kKeptSets; ++n) {
    std::vector<SearchArrays> set = UsedArrays(1, 10);
    storage.push_back(set[0].hits.data());
    pool.GiveBack(std::move(set));
  }
  pool.GiveBack(std::vector<SearchArrays>(1));
  std::vector<const ScoredHit*> taken;
  for (size_t n = 0; n <= SearchArraysPool::kKeptSets; ++n) taken.push_back(pool.Take(1)[0].hits.data());
  EXPECT_EQ(taken.back(), nullptr);
  taken.pop_back();
  std::sort(taken.begin(), taken.end());
  std::vector<const ScoredHit*> newest(storage.begin() + 1, storage.end());
  std::sort(newest.begin(), newest.end());
  EXPECT_EQ(taken, newest);
}

// Kept storage of another size and of the same size: every slot gets its
// own row of the new table, every cell unwritten, whatever the earlier
// search left; a second AllocateArrays (the feedback pass) keeps them.
TEST(SearchArraysPoolTest, ARecordInKeptStorageStartsClean) {
  for (const int32_t earlier : {500, 300, 800}) {
    SCOPED_TRACE(earlier);
    std::vector<SearchArrays> kept = UsedArrays(1, earlier);
    SearchParameters r;
    r.SetSizes(500, 2);
    r.AdoptArrays(std::move(kept[0]));
    r.AllocateArrays();
    ASSERT_EQ(r.hits.size(), 500u);
    ASSERT_EQ(r.passageTable.size(), 1500u);
    for (size_t i = 0; i < r.hits.size(); ++i) ASSERT_EQ(r.hits[i].passageRow, r.passageTable.data() + 3 * i);
    EXPECT_TRUE(std::all_of(r.passageTable.begin(), r.passageTable.end(),
                            [](uint16_t cell) { return cell == kUnwrittenPassageCell; }));

    r.hits[0].passageRow[0] = 4;
    r.AllocateArrays();
    EXPECT_EQ(r.hits[0].passageRow[0], 4);

    // Released, the record holds no array; the storage goes with them.
    const ScoredHit* storage = r.hits.data();
    SearchArrays released = r.ReleaseArrays();
    EXPECT_TRUE(r.hits.empty());
    EXPECT_TRUE(r.passageTable.empty());
    EXPECT_EQ(released.hits.data(), storage);
  }
}

}  // namespace
}  // namespace Toveld::Testing
