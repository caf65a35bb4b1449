// The operations of DocDataSegmentReader over a document's stored words
// (".drs"): the sentences that summarise it and the words of one sentence.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "index/segment/DocDataSegmentReader.h"
#include "index/format/StoredTextDecoder.h"
#include "index/format/StoredWords.h"

namespace Toveld {

namespace {

WString DecodeForm(const std::string& form) {
  return DecodeStoredText(reinterpret_cast<const uint8_t*>(form.data()), form.size());
}

// One word of one sentence: its occurrences and its weight there.
struct SentenceWord {
  int32_t word;
  int32_t occurrences = 0;
  float weight = 0;
};

// The sentences whose score is highest and above 0 (the first of equal
// ones), among those not chosen yet; -1 when there is none.
int32_t BestSentence(const std::vector<float>& scores, const std::vector<bool>& chosen) {
  int32_t best = -1;
  for (size_t j = 0; j < scores.size(); ++j) {
    if (chosen[j] || scores[j] <= 0) continue;
    if (best < 0 || scores[j] > scores[static_cast<size_t>(best)]) best = static_cast<int32_t>(j);
  }
  return best;
}

}  // namespace

void DocDataSegmentReader::GetSentenceWords(int32_t document, int32_t sentence, std::vector<WString>& out) {
  if (!words_ || !IsDocument(document)) return;
  const DocumentRecord record = index_->Record(document);
  if (sentence < 1 || sentence > record.sentenceCount) return;
  StoredWordsRecord stored;
  stored.Read(*words_, record.drsOffset, record.sentenceCount, index_->Version());
  std::vector<StoredWordEntry> entries;
  stored.GetEntries(sentence, entries);
  for (const StoredWordEntry& entry : entries) {
    if (entry.isWord) out.push_back(DecodeForm(entry.written));
  }
}

void DocDataSegmentReader::GetSummary(int32_t document, int32_t percent, std::vector<WString>& out) {
  if (!words_ || !IsDocument(document)) return;
  const DocumentRecord record = index_->Record(document);
  const int32_t sentenceCount = record.sentenceCount;
  if (sentenceCount == 0) return;
  // Further choices: the percentage of the sentences, as a 16-bit number.
  int32_t further = static_cast<int16_t>(static_cast<int64_t>(sentenceCount) * percent / 100);
  if (further < 1) further = sentenceCount;

  StoredWordsRecord stored;
  stored.Read(*words_, record.drsOffset, sentenceCount, index_->Version());
  const size_t count = static_cast<size_t>(sentenceCount);
  // Per sentence: its distinct words, and every occurrence in text order.
  std::vector<std::vector<SentenceWord>> sentences(count);
  std::vector<std::vector<int32_t>> wordLists(count);
  std::vector<int32_t> lengths(count, 0);
  std::unordered_map<std::string, int32_t> wordIds;
  // Per word: the sentences that hold it, as (sentence, place in it).
  std::vector<std::vector<std::pair<int32_t, int32_t>>> holders;
  std::vector<StoredWordEntry> entries;
  for (size_t j = 0; j < count; ++j) {
    entries.clear();
    stored.GetEntries(static_cast<int32_t>(j + 1), entries);
    for (const StoredWordEntry& entry : entries) {
      if (!entry.isWord) continue;
      auto [it, added] = wordIds.emplace(entry.key, static_cast<int32_t>(holders.size()));
      if (added) holders.emplace_back();
      const int32_t word = it->second;
      std::vector<SentenceWord>& distinct = sentences[j];
      auto place = std::find_if(distinct.begin(), distinct.end(), [&](const SentenceWord& w) { return w.word == word; });
      if (place == distinct.end()) {
        holders[static_cast<size_t>(word)].emplace_back(static_cast<int32_t>(j), static_cast<int32_t>(distinct.size()));
        place = distinct.insert(distinct.end(), SentenceWord{word});
      }
      ++place->occurrences;
      ++lengths[j];
      wordLists[j].push_back(word);
    }
  }

  int64_t total = 0;
  for (int32_t length : lengths) total += length;
  const float average = static_cast<float>(total) / static_cast<float>(sentenceCount);
  std::vector<float> scores(count, 0.0f);
  for (size_t j = 0; j < count; ++j) {
    for (SentenceWord& w : sentences[j]) {
      const float df = static_cast<float>(holders[static_cast<size_t>(w.word)].size());
      const float tf = static_cast<float>(w.occurrences);
      const float idf = std::log((static_cast<float>(sentenceCount) - df + 0.5f) / (df + 0.5f));
      w.weight = idf * tf / (2.0f * (0.25f + 0.75f * static_cast<float>(lengths[j]) / average) + tf);
      scores[j] += w.weight;
    }
  }

  // A sentence is chosen once, whatever rounding leaves of its score.
  std::vector<bool> chosen(count, false);
  int32_t last = BestSentence(scores, chosen);
  if (last < 0) last = 0;
  chosen[static_cast<size_t>(last)] = true;
  std::vector<int32_t> picks{last};
  for (int32_t k = 0; k < further; ++k) {
    for (int32_t word : wordLists[static_cast<size_t>(last)]) {
      for (auto [j, place] : holders[static_cast<size_t>(word)]) {
        SentenceWord& w = sentences[static_cast<size_t>(j)][static_cast<size_t>(place)];
        scores[static_cast<size_t>(j)] -= w.weight;
        w.weight = 0;
      }
    }
    last = BestSentence(scores, chosen);
    if (last < 0) break;
    chosen[static_cast<size_t>(last)] = true;
    picks.push_back(last);
  }

  // Body sentence j is passage text j - 1; the title has none.
  std::sort(picks.begin(), picks.end());
  for (int32_t j : picks) {
    WString text;
    if (j > 0) GetPassageText(document, j - 1, 0, 1024, text);
    out.push_back(std::move(text));
  }
}

}  // namespace Toveld
