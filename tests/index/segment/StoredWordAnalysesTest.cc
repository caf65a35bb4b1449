// The stored-word analyses of the stored-data readers over segments the
// index writes itself: a document's weighted words, and the gathering of
// the words and phrases near a search hit's best passage, also through the
// reader of a collection of partitions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "collections/documents/Document.h"
#include "index/ClusterTable.h"
#include "index/IDocDataReader.h"
#include "index/RelatedWordTable.h"
#include "tests/support/IndexManagerFixture.h"

namespace Toveld {
namespace {

using namespace Testing;

class StoredWordAnalysesTest : public IndexManagerFixture {
 protected:
  // Adds a document whose title (sentence 1) is `title` (none when empty)
  // and whose body sentences are `text`'s.
  void Add(const WString& url, const WString& text, const WString& title = {}) {
    IDocumentBase* document = NewDocument(text, url);
    if (!title.empty()) document->AddStringAttribute(u"__title", title.c_str());
    ASSERT_EQ(manager->AddDocument(document), IndexManager::kAddAccepted);
  }
  // Flushes and optimizes: one segment per partition.
  void Settle() {
    manager->Flush(false);
    manager->Optimize(false);
    index = manager->GetIndexReader();
    ASSERT_TRUE(index);
    data = index->GetDocDataReader();
  }
  // The collection-wide number of the document with `url`.
  int32_t Numbered(const WString& url) {
    for (int32_t d = 0; d < index->GetMaxDocument(); ++d) {
      std::vector<Ref<DocAttribute>> attributes;
      data->GetAttributes(d, attributes);
      if (Ref<DocAttribute> stored = FindDocAttribute(attributes, u"__url"); stored && stored->value == url) return d;
    }
    ADD_FAILURE() << "no document with that URL";
    return -1;
  }
  // A hit on `document` whose best passage is sentence number `sentence`.
  StoredWordsHit Hit(int32_t document, uint16_t sentence, double finalScore = 1.0, double best = 1.0) {
    return StoredWordsHit{data->GetDocumentLength(document), sentence, finalScore, best};
  }

  Ref<IIndex> index;
  Ref<IDocDataReader> data;
};

TEST_F(StoredWordAnalysesTest, WeightedWordsAreTheHeaviestOfThoseOtherDocumentsShare) {
  OpenManager(1);
  Add(u"http://a/", u"cat cat cat cat dog dog dog fox fox owl bee ant elk emu yak cow pig hen zebra.");
  Add(u"http://b/", u"cat dog fox owl bee ant elk emu yak cow pig hen.");
  Add(u"http://c/", u"cat dog.");
  Add(u"http://d/", u"some filler words.");
  Settle();
  std::vector<WeightedWord> words{{u"kept", 0, 0}};
  data->GetWeightedWords(Numbered(u"http://a/"), words);
  ASSERT_EQ(words.size(), 11u);
  EXPECT_EQ(words[0].word, u"kept");
  words.erase(words.begin());

  // N = 4; fox in 2 documents (2 times), cat and dog in 3 (4 and 3 times),
  // the nine others in 2 (once); zebra in 1 only.
  const double half = std::log(2.0), quarter = std::log(4.0 / 3.0);
  EXPECT_EQ(words[0].word, u"fox");
  EXPECT_DOUBLE_EQ(words[0].weight, 2 * half);
  EXPECT_DOUBLE_EQ(words[0].idf, half);
  EXPECT_EQ(words[1].word, u"cat");
  EXPECT_DOUBLE_EQ(words[1].weight, 4 * quarter);
  EXPECT_EQ(words[2].word, u"dog");
  EXPECT_DOUBLE_EQ(words[2].weight, 3 * quarter);
  for (size_t i = 3; i < words.size(); ++i) {
    EXPECT_DOUBLE_EQ(words[i].weight, half) << i;
    EXPECT_NE(words[i].word, u"zebra");
  }

  std::vector<WeightedWord> none;
  data->GetWeightedWords(-1, none);
  data->GetWeightedWords(index->GetMaxDocument(), none);
  EXPECT_TRUE(none.empty());
}

TEST_F(StoredWordAnalysesTest, CollectWordsWeighsEachWordOncePerHitByItsBestSentence) {
  OpenManager(1);
  // Sentences: 1 the title, 2 "Dog runs here.", 3 "Cat sleeps near dog.",
  // 4 "Owl flies.", 5 "Yak waits."
  Add(u"http://story/", u"Dog runs here. Cat sleeps near dog. Owl flies. Yak waits.", u"Cat book");
  Add(u"http://other/", u"Dog barks.");
  Settle();
  const int32_t story = Numbered(u"http://story/");
  const int32_t other = Numbered(u"http://other/");
  ASSERT_EQ(data->GetDocumentLength(story), 5);
  RelatedWordTable table;

  // A hit without passage adds nothing.
  data->CollectWords(story, table, Hit(story, 0xF0F0), 1.0);
  EXPECT_TRUE(table.empty());

  // Another hit first: dog in its best sentence, f = 1.
  data->CollectWords(other, table, Hit(other, 2, 0.5), 1.0);
  ASSERT_EQ(table.count(u"dog"), 1u);
  EXPECT_DOUBLE_EQ(table[u"dog"].weightSum, 4.0);

  // The best passage is sentence 3; f = 3 / 1.5 = 2.
  data->CollectWords(story, table, Hit(story, 3, 0.75, 3.0), 1.5);
  const RelatedWordEntry& cat = table.at(u"cat");
  EXPECT_EQ(cat.documentCount, 1);
  EXPECT_DOUBLE_EQ(cat.weightSum, 8.0);  // title (2f) and best sentence (4f): 4f once
  EXPECT_DOUBLE_EQ(cat.finalSum, 0.75);
  EXPECT_EQ(cat.lastDocument, story);
  EXPECT_EQ(cat.displayForm, u"Cat");
  // The neighbour (f) before the best sentence (4f): 4f, after the other
  // hit's 4.
  const RelatedWordEntry& dog = table.at(u"dog");
  EXPECT_EQ(dog.documentCount, 2);
  EXPECT_DOUBLE_EQ(dog.weightSum, 4.0 + 8.0);
  EXPECT_DOUBLE_EQ(dog.lastWeight, 8.0);
  EXPECT_DOUBLE_EQ(dog.finalSum, 0.5 + 0.75);
  EXPECT_DOUBLE_EQ(table.at(u"book").weightSum, 4.0);   // title only: 2f
  EXPECT_DOUBLE_EQ(table.at(u"owl").weightSum, 2.0);    // the next sentence: f
  EXPECT_EQ(table.count(u"yak"), 0u);                   // two sentences away
  EXPECT_EQ(table.at(u"owl").displayForm, u"Owl");
}

TEST_F(StoredWordAnalysesTest, CollectWordsKeepsTheLargerWeightWhicheverComesFirst) {
  OpenManager(1);
  // "fox" in the title (2f) and the sentence after the best one (f);
  // "owl" before the best one (f) and in it (4f).
  Add(u"http://a/", u"Owl hoots. Owl sleeps. Fox runs.", u"Fox");
  Settle();
  const int32_t a = Numbered(u"http://a/");
  RelatedWordTable table;
  data->CollectWords(a, table, Hit(a, 3), 1.0);
  EXPECT_DOUBLE_EQ(table.at(u"fox").weightSum, 2.0);
  EXPECT_DOUBLE_EQ(table.at(u"owl").weightSum, 4.0);
  EXPECT_EQ(table.at(u"owl").documentCount, 1);
}

// The item of the phrase `words` under its first word's root; null when
// the table holds no such phrase.
ClusterLinkItem* Phrase(ClusterTable& table, const std::vector<WString>& words) {
  for (ClusterWordEntry& entry : table.Words()) {
    if (WStringView(entry.text) != words[0]) continue;
    ClusterLinkItem* item = entry.root.get();
    for (size_t i = 1; i < words.size() && item != nullptr; ++i) item = item->FindChild(words[i]);
    return item;
  }
  return nullptr;
}

// True when some phrase item (not a root) carries `word`.
bool ContinuesAnyPhrase(ClusterTable& table, WStringView word) {
  std::function<bool(const ClusterLinkItem*)> holds = [&](const ClusterLinkItem* item) {
    for (const ClusterLinkItem* child = item->firstChild.get(); child; child = child->nextSibling.get()) {
      if (WStringView(child->word) == word || holds(child)) return true;
    }
    return false;
  };
  for (ClusterWordEntry& entry : table.Words()) {
    if (holds(entry.root.get())) return true;
  }
  return false;
}

TEST_F(StoredWordAnalysesTest, CollectPhrasesEndsPhrasesAtConjunctionsAndAfterFiveWords) {
  OpenManager(1);
  Add(u"http://and/", u"Red fox and blue owl.");
  Add(u"http://six/", u"Cat dog fox owl bee ant elk.");
  Settle();
  ClusterTable table;
  const int32_t conjunction = Numbered(u"http://and/");
  data->CollectPhrases(conjunction, 0, Hit(conjunction, 2), table);
  ASSERT_TRUE(Phrase(table, {u"red", u"fox"}));
  ASSERT_TRUE(Phrase(table, {u"blue", u"owl"}));
  EXPECT_FALSE(Phrase(table, {u"fox", u"blue"}));
  EXPECT_FALSE(Phrase(table, {u"red", u"fox", u"blue"}));
  EXPECT_EQ(Phrase(table, {u"red", u"fox"})->documentMask, 1u);
  EXPECT_EQ(Phrase(table, {u"red"})->displayForm->text, u"Red");

  const int32_t six = Numbered(u"http://six/");
  data->CollectPhrases(six, 33, Hit(six, 2), table);
  ClusterLinkItem* five = Phrase(table, {u"cat", u"dog", u"fox", u"owl", u"bee"});
  ASSERT_TRUE(five);
  EXPECT_FALSE(five->firstChild);
  EXPECT_EQ(five->documentMask, 2u);  // bit 33 % 32
  // The sixth word starts afresh: it continues no phrase, and the seventh
  // continues only the sixth.
  EXPECT_FALSE(ContinuesAnyPhrase(table, u"ant"));
  EXPECT_TRUE(Phrase(table, {u"ant", u"elk"}));
  EXPECT_FALSE(Phrase(table, {u"bee", u"ant"}));
  // Words of both hits: each hit counted once, each bit on the root.
  ClusterWordEntry& fox = *std::find_if(table.Words().begin(), table.Words().end(),
                                        [](const ClusterWordEntry& e) { return WStringView(e.text) == u"fox"; });
  EXPECT_EQ(fox.documentCount, 2);
  EXPECT_EQ(fox.root->documentMask, 3u);
  EXPECT_EQ(fox.lastDocument, six);
  EXPECT_EQ(fox.status, kClusterWordEntered);

  ClusterTable untouched;
  data->CollectPhrases(six, 0, Hit(six, 0xF0F0), untouched);
  EXPECT_TRUE(untouched.Words().empty());
}

// Two documents with the same number in their own partitions: the
// collection's reader must count them as two documents.
TEST_F(StoredWordAnalysesTest, HitsOfTwoPartitionsWithOneLocalNumberCountTwice) {
  OpenManager(2);
  Add(u"http://first/", u"Red fox runs.");
  Add(u"http://second/", u"Red fox sleeps.");
  Settle();
  ASSERT_EQ(Counts(), (std::vector<int32_t>{1, 1}));
  const int32_t first = Numbered(u"http://first/");
  const int32_t second = Numbered(u"http://second/");
  ASSERT_NE(first, second);

  RelatedWordTable words;
  data->CollectWords(first, words, Hit(first, 2), 1.0);
  data->CollectWords(second, words, Hit(second, 2), 1.0);
  EXPECT_EQ(words.at(u"fox").documentCount, 2);
  EXPECT_DOUBLE_EQ(words.at(u"fox").weightSum, 8.0);
  EXPECT_EQ(words.at(u"fox").lastDocument, second);

  ClusterTable phrases;
  data->CollectPhrases(first, 0, Hit(first, 2), phrases);
  data->CollectPhrases(second, 1, Hit(second, 2), phrases);
  ASSERT_FALSE(phrases.Words().empty());
  EXPECT_EQ(phrases.Words().front().documentCount, 2);
  EXPECT_EQ(phrases.Words().front().lastDocument, second);
  EXPECT_EQ(Phrase(phrases, {u"red", u"fox"})->documentMask, 3u);
}

}  // namespace
}  // namespace Toveld
