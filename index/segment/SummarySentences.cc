/*
 * Scores sentences by the words they hold and picks from them greedily. The constructor numbers
 * the distinct words, links sentences to words and words back to sentences, and then fills in
 * weights and scores. `Choose` uses up that state, zeroing weights through the back links as it
 * goes.
 */
#include "index/segment/SummarySentences.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace Toveld {

SummarySentences::SummarySentences(const StoredWordsRecord& stored, int32_t sentenceCount)
    : sentenceCount_(sentenceCount) {
  const size_t count = static_cast<size_t>(sentenceCount);
  sentences_.resize(count);
  wordLists_.resize(count);
  std::vector<int32_t> lengths(count, 0);
  std::unordered_map<std::string, int32_t> wordIds;
  std::vector<StoredWordEntry> entries;
  for (size_t j = 0; j < count; ++j) {
    entries.clear();
    stored.GetEntries(static_cast<int32_t>(j + 1), entries);
    for (const StoredWordEntry& entry : entries) {
      if (!entry.isWord) continue;
      // `emplace` leaves a known key alone, so only a new word takes the next id. `holders_` grows
      // in step, which keeps each id a valid index into it.
      auto [it, added] = wordIds.emplace(entry.key, static_cast<int32_t>(holders_.size()));
      if (added) holders_.emplace_back();
      const int32_t word = it->second;
      std::vector<SentenceWord>& distinct = sentences_[j];
      auto place = std::find_if(distinct.begin(), distinct.end(), [&](const SentenceWord& w) { return w.word == word; });
      if (place == distinct.end()) {
        // Must come before the insert, while the size is still the index the new entry will get.
        holders_[static_cast<size_t>(word)].emplace_back(static_cast<int32_t>(j), static_cast<int32_t>(distinct.size()));
        place = distinct.insert(distinct.end(), SentenceWord{word});
      }
      ++place->occurrences;
      ++lengths[j];
      wordLists_[j].push_back(word);
    }
  }

  int64_t total = 0;
  for (int32_t length : lengths) total += length;
  const float average = static_cast<float>(total) / static_cast<float>(sentenceCount);
  scores_.assign(count, 0.0f);
  for (size_t j = 0; j < count; ++j) {
    for (SentenceWord& w : sentences_[j]) {
      const float df = static_cast<float>(holders_[static_cast<size_t>(w.word)].size());
      const float tf = static_cast<float>(w.occurrences);
      // Negative once a word stands in more than half of the sentences: out of 10, df 2 gives
      // ln(8.5 / 2.5), about 1.22, and df 6 gives ln(4.5 / 6.5), about -0.37.
      const float idf = std::log((static_cast<float>(sentenceCount) - df + 0.5f) / (df + 0.5f));
      w.weight = idf * tf / (2.0f * (0.25f + 0.75f * static_cast<float>(lengths[j]) / average) + tf);
      scores_[j] += w.weight;
    }
  }
}

std::vector<int32_t> SummarySentences::Choose(int32_t percent) {
  // Further choices: the percentage of the sentences, as a 16-bit number.
  int32_t further = static_cast<int16_t>(static_cast<int64_t>(sentenceCount_) * percent / 100);
  // Of 20 sentences, 15 percent allows 3 further picks; 3 percent truncates to 0 and so allows
  // all.
  if (further < 1) further = sentenceCount_;

  // A sentence is chosen once, whatever rounding leaves of its score.
  std::vector<bool> chosen(scores_.size(), false);
  int32_t last = BestSentence(chosen);
  if (last < 0) last = 0;
  chosen[static_cast<size_t>(last)] = true;
  std::vector<int32_t> picks{last};
  for (int32_t k = 0; k < further; ++k) {
    for (int32_t word : wordLists_[static_cast<size_t>(last)]) {
      for (auto [j, place] : holders_[static_cast<size_t>(word)]) {
        SentenceWord& w = sentences_[static_cast<size_t>(j)][static_cast<size_t>(place)];
        // Zeroing the weight after subtracting it means that a word repeated in the sentence, or
        // shared with an earlier pick, takes nothing off a second time.
        scores_[static_cast<size_t>(j)] -= w.weight;
        w.weight = 0;
      }
    }
    last = BestSentence(chosen);
    if (last < 0) break;
    chosen[static_cast<size_t>(last)] = true;
    picks.push_back(last);
  }
  // Picks were gathered in order of choice.
  std::sort(picks.begin(), picks.end());
  return picks;
}

int32_t SummarySentences::BestSentence(const std::vector<bool>& chosen) const {
  int32_t best = -1;
  for (size_t j = 0; j < scores_.size(); ++j) {
    if (chosen[j] || scores_[j] <= 0) continue;
    if (best < 0 || scores_[j] > scores_[static_cast<size_t>(best)]) best = static_cast<int32_t>(j);
  }
  return best;
}

}  // namespace Toveld
