// Categorization by search: the votes of the best hits' categories, the
// choice of the categories that stand out, and whole categorizations of
// word lists and documents against a built model.
#include "search/categorize/CategorySelection.h"

#include <gtest/gtest.h>

#include <string>

#include "collections/documents/Document.h"
#include "search/CollectionSearch.h"
#include "search/categorize/CategorizationModelFile.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {
namespace {

// Names each entry by its printed score, so entries with different scores also differ in category.
// The order given is kept, which lets a case pass its totals unsorted.
std::vector<CategoryScore> Totals(std::initializer_list<double> scores) {
  std::vector<CategoryScore> totals;
  for (double score : scores) totals.push_back(CategoryScore{WidenLatin1(std::to_string(score)), score});
  return totals;
}

std::vector<double> ScoresOf(const std::vector<CategoryScore>& categories) {
  std::vector<double> scores;
  for (const CategoryScore& category : categories) scores.push_back(category.score);
  return scores;
}

// The totals go in unsorted and come out in descending order, so the selection has to sort them
// itself. In the third case the step from 900 to 880 weighs 20 ln 2, about 14, and passes; the
// next weighs 480 ln 3, about 527, and ends the walk, so the 100 behind it is dropped as well. A
// lone total is kept whether it is 40 or 5000, and no totals give no categories.
TEST(CategorySelectionTest, KeepsTheCategoriesThatStandOut) {
  struct Case {
    std::vector<CategoryScore> totals;
    std::vector<double> kept;
  };
  const Case cases[] = {
      {Totals({40.0}), {40.0}},
      {Totals({5000.0}), {5000.0}},
      // 20 ln 2 keeps 880; 480 ln 3 > 350 stops at 400.
      {Totals({100.0, 880.0, 400.0, 900.0}), {900.0, 880.0}},
      // 30 sqrt 2 keeps 270; 200 sqrt 3 > 250 stops at 100.
      {Totals({280.0, 100.0, 270.0}), {280.0, 270.0}},
      // Totals of 750 and more never stop the walk.
      {Totals({5000.0, 800.0, 760.0}), {5000.0, 800.0, 760.0}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScoresOf(SelectCategories(c.totals)), c.kept);
}

// Names match whatever their case, and a name that goes on after "__category" still votes.
// "category" lacks the underscores and "__cat" is too short, so neither does. The two hits add up
// for fruit: 2.0 + 0.5 = 2.5, while food and green keep the 2.0 of the first hit.
TEST(CategorySelectionTest, EveryCategoryAttributeVotesWithItsHitsScore) {
  SearchResultSet results;
  ResultHit first;
  first.score = 2.0;
  first.attributes = {MakeRef<DocAttribute>(u"__category", u"fruit", 0),
                      MakeRef<DocAttribute>(u"__CATEGORY", u"food", 0),
                      MakeRef<DocAttribute>(u"__category2", u"green", 0),
                      MakeRef<DocAttribute>(u"category", u"ignored", 0), MakeRef<DocAttribute>(u"__cat", u"x", 0)};
  ResultHit second;
  second.score = 0.5;
  second.attributes = {MakeRef<DocAttribute>(u"__Category", u"fruit", 0)};
  results.results = {first, second};

  std::vector<CategoryScore> votes = VoteCategories(results);
  // The checks below go by index, so the votes are put in order of name first.
  std::sort(votes.begin(), votes.end(), [](const auto& a, const auto& b) { return a.category < b.category; });
  ASSERT_EQ(votes.size(), 3u);
  EXPECT_EQ(votes[0].category, u"food");
  EXPECT_EQ(votes[0].score, 2.0);
  EXPECT_EQ(votes[1].category, u"fruit");
  EXPECT_EQ(votes[1].score, 2.5);
  EXPECT_EQ(votes[2].category, u"green");
}

// A collection of fruit, engine and weather documents, six of each, with a
// model built from it: "kiwi" and "piston" are in every document of their
// category and in fewer than half of all, so they weigh in a search.
class CategorizeBySearchTest : public testing::TestWithParam<int32_t> {
 protected:
  CategorizeBySearchTest() { host.attributes.Define(u"__category", {.searchable = true}); }

  // The URL number runs on over the calls, so documents of different categories don't share a URL.
  // A failed assertion leaves this helper but not its caller.
  void AddAll(std::initializer_list<const char16_t*> texts, const char16_t* category) {
    for (const char16_t* text : texts) {
      ASSERT_EQ(host.AddDocument(text, NumberedUrl(next_++), {{u"__category", category}}), 0);
    }
  }

  // The weather documents share no words with the others but raise the total to 18. Without them
  // "kiwi" and "piston" would each be in 6 of 12 documents, which is no longer fewer than half.
  // "plum" is in one fruit and one engine document, so it favours neither category.
  void Build() {
    AddAll({u"Kiwi and lime.", u"A kiwi tart.", u"Kiwi jam with lime.", u"Ripe kiwi.", u"Kiwi in the bowl.",
            u"Green kiwi and plum."},
           u"fruit");
    AddAll({u"Piston and valve.", u"A piston engine.", u"Piston rings and valve.", u"Worn piston.",
            u"Piston in the block.", u"Steel piston and plum."},
           u"engine");
    AddAll({u"Sunny today.", u"Rain tomorrow.", u"Cloudy skies.", u"Snow overnight.", u"Windy coast.",
            u"Foggy morning."},
           u"weather");
    search.CreateCategorizationModel(0);
    // The model is read back from its file so that a test can check which words entered it before
    // relying on them in a search.
    ASSERT_TRUE(ReadCategorizationModel(*host.GetDirectory(), model));
  }

  std::vector<CategoryScore> Categorize(std::vector<FieldRecord> words) {
    std::vector<CategoryScore> categories;
    EXPECT_TRUE(search.CategorizeBySearch(words, categories));
    return categories;
  }

  static std::vector<FieldRecord> Words(std::initializer_list<const char16_t*> texts) {
    std::vector<FieldRecord> words;
    for (const char16_t* text : texts) words.emplace_back(text, kWordChosen, true);
    return words;
  }

  // Must stay declared before the search, which is constructed from it; members are built in order
  // of declaration and destroyed in reverse.
  TestSearchHost host{GetParam()};
  CollectionSearch search{host};
  CategorizationWordMap model;

 private:
  int32_t next_ = 0;
};

TEST_P(CategorizeBySearchTest, TheBestHitsVoteForTheirCategory) {
  Build();
  ASSERT_TRUE(model.contains(u"kiwi"));
  const std::vector<CategoryScore> categories = Categorize(Words({u"kiwi"}));
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0].category, u"fruit");
  EXPECT_GT(categories[0].score, 0.0);

  // "plum" is in the index but not in the model, "zzz" in neither: neither
  // changes what is found.
  ASSERT_FALSE(model.contains(u"plum"));
  const std::vector<CategoryScore> more = Categorize(Words({u"plum", u"kiwi", u"zzz"}));
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].category, u"fruit");
  EXPECT_EQ(more[0].score, categories[0].score);
}

// The document's text is empty, so "piston" can come only from the title attribute, and its
// capital has to be folded to meet the word in the model.
TEST_P(CategorizeBySearchTest, ADocumentIsCategorizedByItsTextAndTitle) {
  Build();
  auto* document = new Document(u"", 0);
  document->AddStringAttribute(u"__title", u"A Piston");
  std::vector<CategoryScore> categories;
  EXPECT_TRUE(search.CategorizeDocument(*document, categories));
  document->Release();
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0].category, u"engine");
}

TEST_P(CategorizeBySearchTest, AnEmptyDocumentSearchesWithoutWords) {
  Build();
  auto* document = new Document(u"", 0);
  // The stale entry shows that the call clears the caller's list even when it finds nothing to
  // search for.
  std::vector<CategoryScore> categories{CategoryScore{u"stale", 1.0}};
  {
    LogSinkScope scope(&host.log);
    EXPECT_TRUE(search.CategorizeDocument(*document, categories));
  }
  document->Release();
  EXPECT_TRUE(categories.empty());
  EXPECT_TRUE(host.log.Has(3, "No query words found in the index."));
}

// Build is not called here, so the index is empty. The answer is false, unlike that for a document
// without words, which gives true and an empty list.
TEST_P(CategorizeBySearchTest, AnEmptyCollectionIsNotCategorized) {
  std::vector<CategoryScore> categories;
  std::vector<FieldRecord> words = Words({u"kiwi"});
  EXPECT_FALSE(search.CategorizeBySearch(words, categories));
  EXPECT_TRUE(categories.empty());
}

// Runs each test over one partition and over two. Scores are compared only within a run, so the
// two layouts need not agree on them.
INSTANTIATE_TEST_SUITE_P(, CategorizeBySearchTest, testing::Values(1, 2));

}  // namespace
}  // namespace Toveld::Testing
