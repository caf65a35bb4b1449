// Postings order of a document's occurrences, against a plain stable sort.
#include "index/inversion/OccurrenceSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace Toveld {
namespace {

TEST(OccurrenceSortTest, MatchesAStableSortByTermThenPosition) {
  // Units above 0x7FFF sort after ASCII; prefixes sort before longer terms.
  const WString texts[] = {u"b", u"ab", u"a", u"\u00e9", u"\uffee", u" .a.x", u"a\u8000", u"a\u0001", u""};
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    TermTable terms;
    std::vector<TermOccurrence> occurrences;
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) {
      const TermTable::Interned term = terms.Intern(u"", texts[random() % std::size(texts)]);
      // Few positions, so equal (term, position) pairs occur; the sentence
      // records the arrival order.
      occurrences.push_back(TermOccurrence{term.text, term.id, static_cast<int32_t>(random() % 8), i, 0, nullptr});
    }
    std::vector<TermOccurrence> expected = occurrences;
    std::stable_sort(expected.begin(), expected.end(), [](const TermOccurrence& a, const TermOccurrence& b) {
      return a.term != b.term ? a.term < b.term : a.position < b.position;
    });
    SortForPostings(occurrences, terms);
    ASSERT_EQ(occurrences.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(occurrences[i].termId, expected[i].termId) << round << " " << i;
      ASSERT_EQ(occurrences[i].position, expected[i].position) << round << " " << i;
      ASSERT_EQ(occurrences[i].sentence, expected[i].sentence) << round << " " << i;
    }
  }
}

}  // namespace
}  // namespace Toveld
