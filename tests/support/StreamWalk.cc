/*
 * Drains index streams into vectors that tests can compare. Streams arrive standing on their first
 * entry, so each loop reads before it advances. A walk uses the stream up, so a second one needs a
 * new stream.
 */
#include "tests/support/StreamWalk.h"

namespace Toveld::Testing {

std::vector<int> CollectDocuments(WordFreqStreamReader& stream) {
  std::vector<int> docs;
  for (; !stream.end; stream.Next()) docs.push_back(stream.Doc());
  return docs;
}

std::vector<std::pair<int, int>> CollectDocumentsAndFreqs(WordFreqStreamReader& stream) {
  std::vector<std::pair<int, int>> docs;
  for (; !stream.end; stream.Next()) docs.emplace_back(stream.Doc(), stream.Freq());
  return docs;
}

std::vector<int> CollectPositions(WordPosStreamReader& stream) {
  std::vector<int> positions;
  // Reads before asking for more, so the stream must stand on a document, not at its end.
  do {
    positions.push_back(stream.Position());
  } while (stream.NextPosition());
  return positions;
}

std::vector<Hit> CollectHits(WordPosStreamReader& stream) {
  std::vector<Hit> hits;
  do {
    hits.push_back({stream.Position(), stream.Sentence(), stream.GetTag()});
  } while (stream.NextPosition());
  return hits;
}

std::vector<std::pair<int, std::vector<int>>> CollectDocumentsAndPositions(
    WordPosStreamReader& stream) {
  std::vector<std::pair<int, std::vector<int>>> docs;
  while (!stream.end) {
    int doc = stream.Doc();
    // Takes the positions of the current document only; Next() then moves to the following one.
    docs.emplace_back(doc, CollectPositions(stream));
    stream.Next();
  }
  return docs;
}

}  // namespace Toveld::Testing
