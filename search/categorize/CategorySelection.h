// CategorySelection: turns the best hits of a categorization search into
// the categories that stand out.
//
// Votes: each hit adds its score to the total of every value of its
// attributes whose name begins with "__category" (in any letter case).
// Selection walks the totals s, highest first, with rank i from 1 and two
// running values, M (from 300) and D (from 0), P being the last kept total:
//   s > 300: M = s;
//   i > 1:   s < 300: D = (M - s) sqrt(i);  s > 300: D = (P - s) ln i;
//            (s = 300 keeps D);
//   stop at  s < 300 with D > 250, 300 < s < 500 with D > 350,
//            500 <= s < 750 with D > 450;
//   otherwise keep (category, s).
// So the first category is always kept, and totals of 750 and more never
// stop the walk. Pure functions; any thread.
#pragma once

#include <vector>

#include "search/records/SearchRecords.h"

namespace Toveld {

// Every category's summed score over the hits of `results`, in no order.
std::vector<CategoryScore> VoteCategories(const SearchResultSet& results);

// The categories that stand out of `totals`, best first (equal totals in
// no particular order).
std::vector<CategoryScore> SelectCategories(std::vector<CategoryScore> totals);

}  // namespace Toveld
