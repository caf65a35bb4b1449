// TestDocumentData: writes the document-data files of a segment of any
// number of documents straight through the segment file encoders, for
// tests of the segment and its readers (".ddi" with its sub-files, ".dsn",
// ".drs", ".dim", ".dmm"). Postings come from TestSegment.h, written first:
// this ".ddi" replaces the version record that it writes.
//
//   TestDocumentData segment;
//   segment.attributes = {{u"title", kAttributeString}};
//   segment.documents.push_back({.stored = {{1, u"Hello"}}, .sentences = {u"One."}});
//   WriteTestDocumentData(*dir, u"en1", segment);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

// One stored-words entry: a word (key and written form, UTF-8) or, with an
// empty key, an "and" marker.
struct TestWord {
  std::string key{};
  std::string written{};
  bool continuesRun = false;
};

struct TestDocument {
  // (attribute number, value) in stored order.
  std::vector<std::pair<int32_t, WString>> stored{};
  // Body sentences 2..B.
  std::vector<WString> sentences{};
  // B; below 0: 1 + sentences.size().
  int32_t sentenceCount = -1;
  int32_t titlePositions = 0;
  // Per sentence from the title (sentence 1); missing sentences are empty.
  std::vector<std::vector<TestWord>> words{};
  // One per sorted name; missing columns hold -1.
  std::vector<int32_t> sortValues{};
  int32_t context = 0;
  WString url{};
  uint64_t contentFingerprint = 0;
  // One value per dimension; missing ones are 0.
  std::vector<int32_t> dimensions{};
};

struct TestDocumentData {
  // The attribute table: (name, type), numbered from 1.
  std::vector<std::pair<WString, int32_t>> attributes{};
  // The names of the sort columns; sort data is written when not empty.
  std::vector<WString> sortedNames{};
  bool withContext = false;
  bool withSentences = true;
  bool withStoredWords = true;
  bool withUrlFingerprints = true;
  bool withDocumentFingerprints = true;
  // Recorded in the "version" sub-file (the postings' payload size).
  int32_t payloadSize = 0;
  // ".dim" and ".dmm" are written when above 0: distinct rows in order of
  // first use, each counting the documents that carry it.
  int32_t dimensionCount = 0;
  std::vector<TestDocument> documents{};
};

void WriteTestDocumentData(Directory& directory, const WString& name, const TestDocumentData& segment);

// The document's sentence count as its record gives it: `sentenceCount`
// when set, else the title plus one per sentence text.
int32_t SentenceCountOf(const TestDocument& document);
// Writes the document's ".drs" record in the current form.
void WriteTestStoredWords(OutputStream& out, const TestDocument& document);

}  // namespace Toveld::Testing
