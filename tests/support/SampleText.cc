/*
 * Builds repeatable filler text by drawing words from a fixed table with one seeded generator.
 * Sentences and titles advance the same generator state, so a result depends on the earlier calls
 * as well as on the seed. Reordering the table or adding a draw changes all later text.
 */
#include "tests/support/SampleText.h"

namespace Toveld::Testing {
namespace {

// Frequent words first; entries 40 to 79 are the longer words titles use.
const char* const kWords[] = {
    "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "was", "with", "be",
    "by", "on", "not", "this", "are", "or", "from", "at", "which", "but", "have", "an", "they",
    "one", "all", "can", "has", "there", "been", "more", "when", "will", "time", "people",
    "Search", "index", "documents", "running", "collections", "servers", "quickly", "important",
    "information", "government", "development", "international", "country", "children",
    "between", "something", "different", "another", "through", "national", "Company",
    "business", "question", "research", "university", "community", "computer", "language",
    "processing", "analysis", "relationships", "organization", "meetings", "studies", "walked",
    "houses", "cities", "results", "queries", "engines", "stemming", "sentences", "paragraphs",
    "e-mail", "John's", "don't", "U.S.", "3.14", "1,000", "well-known", "London", "Berlin",
};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];
constexpr uint32_t kFrequentWords = 20;
constexpr uint32_t kFirstTitleWord = 40;
constexpr uint32_t kTitleWords = 40;

}  // namespace

std::string SampleTextSource::Text(size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  // Only whole sentences are added, so the result can run past `bytes`; 0 gives an empty string.
  while (text.size() < bytes) {
    const uint32_t words = 6 + random_.Next(15);
    for (uint32_t i = 0; i < words; ++i) {
      // The inner draw picks the range, the outer one the word. The full range of 90 holds the
      // frequent words too, so their share is 1/2 + 10/90, about 61 percent.
      std::string word = kWords[random_.Next(random_.Next(2) ? kWordCount : kFrequentWords)];
      if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
      text += word;
      text += i + 1 == words ? ". " : " ";
    }
  }
  return text;
}

std::string SampleTextSource::Title() {
  // Separate statements fix the order of the two draws. Both may give the same word.
  std::string title = kWords[kFirstTitleWord + random_.Next(kTitleWords)];
  title += ' ';
  title += kWords[kFirstTitleWord + random_.Next(kTitleWords)];
  return title;
}

}  // namespace Toveld::Testing
