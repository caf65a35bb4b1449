/*
 * Sums hit scores per category, then walks the sums from the highest down until one falls too far
 * behind. The walk's distance depends on the rank as well as the gap, so the same gap weighs more
 * further down the list.
 */
#include "search/categorize/CategorySelection.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Toveld {
namespace {

constexpr WStringView kCategoryAttribute = u"__category";
constexpr double kLevel = 300.0;

bool IsCategoryAttribute(const WString& name) {
  return name.size() >= kCategoryAttribute.size() &&
         EqualsNoCase(WStringView(name).substr(0, kCategoryAttribute.size()), kCategoryAttribute);
}

// Whether a total with the distance `d` from the ones before ends the walk.
bool StandsApart(double s, double d) {
  // A total of exactly 300 matches none of these cases and is therefore kept.
  if (s < kLevel) return d > 250.0;
  if (s > kLevel && s < 500.0) return d > 350.0;
  if (s >= 500.0 && s < 750.0) return d > 450.0;
  return false;
}

}  // namespace

std::vector<CategoryScore> VoteCategories(const SearchResultSet& results) {
  std::map<WString, double> totals;
  for (const ResultHit& hit : results.results) {
    for (const Ref<DocAttribute>& attribute : hit.attributes) {
      if (attribute && IsCategoryAttribute(attribute->name)) totals[attribute->value] += hit.score;
    }
  }
  std::vector<CategoryScore> votes;
  for (const auto& [category, score] : totals) votes.push_back(CategoryScore{category, score});
  return votes;
}

std::vector<CategoryScore> SelectCategories(std::vector<CategoryScore> totals) {
  std::sort(totals.begin(), totals.end(),
            [](const CategoryScore& a, const CategoryScore& b) { return a.score > b.score; });
  std::vector<CategoryScore> kept;
  double m = kLevel;
  double d = 0.0;
  for (size_t rank = 1; rank <= totals.size(); ++rank) {
    const double s = totals[rank - 1].score;
    if (s > kLevel) m = s;
    if (rank > 1) {
      // `kept` cannot be empty here: at rank 1 the distance is still 0, which ends nothing.
      const double previous = kept.back().score;
      if (s < kLevel) d = (m - s) * std::sqrt(static_cast<double>(rank));
      if (s > kLevel) d = (previous - s) * std::log(static_cast<double>(rank));
    }
    // Totals 800, 420 and 200: the second has distance 380 ln 2, about 263, and stays; the third
    // has (420 - 200) sqrt(3), about 381, and ends the walk.
    if (StandsApart(s, d)) break;
    kept.push_back(std::move(totals[rank - 1]));
  }
  return kept;
}

}  // namespace Toveld
