// Helpers that walk postings streams for tests: the consumer's loop (test
// `end`, read, move) written once.
#pragma once

#include <utility>
#include <vector>

#include "index/PostingsStreams.h"

namespace Toveld::Testing {

// One occurrence as a position stream reports it.
struct Hit {
  int position;
  int sentence;
  int tag;
  friend bool operator==(const Hit&, const Hit&) = default;
};

// The documents a stream yields from where it stands, with Next.
std::vector<int> CollectDocuments(WordFreqStreamReader& stream);
// The same with each document's frequency.
std::vector<std::pair<int, int>> CollectDocumentsAndFreqs(WordFreqStreamReader& stream);
// The positions of the current document from the current one on, with
// NextPosition. REQUIRES: !stream.end.
std::vector<int> CollectPositions(WordPosStreamReader& stream);
// The same with sentences and tags.
std::vector<Hit> CollectHits(WordPosStreamReader& stream);
// Every document with its positions, from where the stream stands.
std::vector<std::pair<int, std::vector<int>>> CollectDocumentsAndPositions(
    WordPosStreamReader& stream);

}  // namespace Toveld::Testing
