// WordListStream: a term enumerator over a list of words in memory, and the
// consumer's loop over any term enumerator, for tests of what walks or
// merges term enumerations.
#pragma once

#include <cstddef>
#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

// Yields `words` in the order given, each with document frequency 1.
class WordListStream : public WordStreamReader {
 public:
  explicit WordListStream(std::vector<WString> words);

  const WString& GetWord() override { return words_[at_]; }
  int GetDocFreq() override { return 1; }
  void Next() override;

 private:
  std::vector<WString> words_;
  size_t at_ = 0;
};

// The words an enumerator yields from where it stands.
std::vector<WString> CollectWords(WordStreamReader& words);

}  // namespace Toveld::Testing
