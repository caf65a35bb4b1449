/*
 * Steps through a word list by index, with `end` telling consumers when to stop.
 */
#include "tests/support/WordListStream.h"

#include <utility>

namespace Toveld::Testing {

// An empty list starts at its end, because GetWord would have no word to return.
WordListStream::WordListStream(std::vector<WString> words) : words_(std::move(words)) { end = words_.empty(); }

void WordListStream::Next() {
  // Further calls after the end change nothing.
  if (end) return;
  if (++at_ >= words_.size()) end = true;
}

std::vector<WString> CollectWords(WordStreamReader& words) {
  std::vector<WString> out;
  for (; !words.end; words.Next()) out.push_back(words.GetWord());
  return out;
}

}  // namespace Toveld::Testing
