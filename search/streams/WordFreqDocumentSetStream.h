// WordFreqDocumentSetStream: the document-level stream over a set of
// document numbers gathered beforehand, frequency 1. A comparison that is
// decided per index term (an attribute's values) collects the documents of
// every term that matches into one set, so that it holds one mark per
// document instead of one open postings stream per value.
//
// A leaf stream: made standing on its first document (or ended). Used by one
// thread; no operation throws.
#pragma once

#include <vector>

#include "index/PostingsStreams.h"

namespace Toveld {

class WordFreqDocumentSetStream final : public WordFreqStreamReader {
 public:
  // Document d is in the set when documents[d] is set.
  explicit WordFreqDocumentSetStream(std::vector<bool> documents);

  int Doc() override { return current_; }
  int Freq() override { return 1; }
  void Next() override;
  bool SkipTo(int target) override;

 private:
  std::vector<bool> documents_;
  int current_ = -1;
};

}  // namespace Toveld
