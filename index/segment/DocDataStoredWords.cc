// The stored-word analyses of DocDataSegmentReader: word counts and
// weights of one document, and the gathering of the words near a search
// hit's best passage for related words and result clustering.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "index/segment/DocDataSegmentReader.h"
#include "index/format/StoredTextDecoder.h"

namespace Toveld {

namespace {

// GetWeightedWords keeps this many words.
constexpr size_t kWeightedWordCount = 10;
// Phrases of clustering have at most this many words.
constexpr int32_t kMaxPhraseWords = 5;

WString DecodeForm(const std::string& form) {
  return DecodeStoredText(reinterpret_cast<const uint8_t*>(form.data()), form.size());
}

// Decodes into `out`, reusing its storage: a table looked up with every
// word of a passage then allocates only for the words new to it.
void DecodeFormInto(const std::string& form, WString& out) {
  out.clear();
  DecodeStoredText(reinterpret_cast<const uint8_t*>(form.data()), form.size(), form.size(), out);
}

// The entries of ".drs" sentence index j (0 the title), or none when the
// record has no such sentence.
void SentenceEntries(const StoredWordsRecord& stored, int32_t j, std::vector<StoredWordEntry>& entries) {
  entries.clear();
  if (j >= 0 && j < stored.SentenceCount()) stored.GetEntries(j + 1, entries);
}

// The items of the phrases still open at the current word: a ring of
// kMaxPhraseWords slots in which head == tail means empty. A word adds its
// continuation of every open phrase and then its own root; when that would
// fill every slot, the tail meets the head and the ring is empty, so no
// phrase grows past kMaxPhraseWords words.
class OpenPhrases {
 public:
  void Clear() { head_ = tail_ = 0; }

  // Continues every open phrase by the word whose entry is `word`: its
  // child item for the word gets `bit` and becomes an open phrase in the
  // parent's place. A missing child is made as the parent's first child,
  // with the written form `written` pooled in `table`.
  void Continue(ClusterWordEntry& word, WStringView written, ClusterTable& table, uint32_t bit) {
    const int32_t oldTail = tail_;
    for (int32_t i = head_; i != oldTail; i = (i + 1) % kMaxPhraseWords) {
      ClusterLinkItem& parent = *slots_[i];
      Ref<ClusterLinkItem> child = parent.FindChild(word.text);
      if (child) {
        child->documentMask |= bit;
      } else {
        child = ClusterLinkItem::Make(word.text, table.PoolString(written), bit);
        child->nextSibling = std::move(parent.firstChild);
        parent.firstChild = child;
      }
      Append(std::move(child));
    }
    head_ = oldTail;
  }
  void Append(Ref<ClusterLinkItem> item) {
    slots_[tail_] = std::move(item);
    tail_ = (tail_ + 1) % kMaxPhraseWords;
  }

 private:
  Ref<ClusterLinkItem> slots_[kMaxPhraseWords];
  int32_t head_ = 0;
  int32_t tail_ = 0;
};

}  // namespace

bool DocDataSegmentReader::ReadStoredWords(int32_t document, StoredWordsRecord& stored) {
  if (!index_->HasStoredWords() || !IsDocument(document)) return false;
  const DocumentRecord record = index_->Record(document);
  stored.Read(Words(), record.drsOffset, record.sentenceCount, index_->Version());
  return true;
}

void DocDataSegmentReader::GetWords(int32_t document, StoredWordCounts& counts) {
  StoredWordsRecord stored;
  if (!ReadStoredWords(document, stored)) return;
  std::vector<StoredWordEntry> entries;
  WString key;
  for (int32_t j = 0; j < stored.SentenceCount(); ++j) {
    SentenceEntries(stored, j, entries);
    for (const StoredWordEntry& entry : entries) {
      if (!entry.isWord) continue;
      DecodeFormInto(entry.key, key);
      ++counts[key];
    }
  }
}

void DocDataSegmentReader::GetWeightedWords(int32_t document, std::vector<WeightedWord>& out) {
  StoredWordCounts counts;
  counts.reserve(100);
  GetWords(document, counts);
  if (counts.empty()) return;
  Ref<IndexReader> reader = segment_->GetIndexReader();
  if (!reader) return;
  const double documents = segment_->GetMaxDocument();
  std::vector<WeightedWord> weighted;
  for (auto& [word, count] : counts) {
    const int32_t df = reader->GetDocFreq(word);
    if (df < 2) continue;
    const double idf = std::log(documents / df);
    weighted.emplace_back(word, idf, count * idf);
  }
  const auto heavier = [](const WeightedWord& a, const WeightedWord& b) { return a.weight > b.weight; };
  const size_t kept = std::min(weighted.size(), kWeightedWordCount);
  std::partial_sort(weighted.begin(), weighted.begin() + static_cast<ptrdiff_t>(kept), weighted.end(), heavier);
  std::move(weighted.begin(), weighted.begin() + static_cast<ptrdiff_t>(kept), std::back_inserter(out));
}

void DocDataSegmentReader::CollectWordsMarked(int32_t document, int32_t mark, RelatedWordTable& table,
                                              const StoredWordsHit& hit, double meanBestSentenceScore) {
  int32_t best = -1;
  const std::vector<int32_t> sentences = HitSentences(hit, best);
  if (sentences.empty()) return;
  StoredWordsRecord stored;
  if (!ReadStoredWords(document, stored)) return;
  const double f = hit.bestSentenceScore / meanBestSentenceScore;
  std::vector<StoredWordEntry> entries;
  WString key;
  for (int32_t j : sentences) {
    const double weight = j == best ? 4 * f : j == 0 ? 2 * f : f;
    SentenceEntries(stored, j, entries);
    for (const StoredWordEntry& entry : entries) {
      if (!entry.isWord) continue;
      DecodeFormInto(entry.key, key);
      RelatedWordEntry& word = table[key];
      if (word.lastDocument != mark) {
        ++word.documentCount;
        word.finalSum += hit.finalScore;
        word.lastDocument = mark;
        word.weightSum += weight;
        word.lastWeight = weight;
        if (word.displayForm.empty()) word.displayForm = DecodeForm(entry.written);
      } else if (weight > word.lastWeight) {
        word.weightSum += weight - word.lastWeight;
        word.lastWeight = weight;
      }
    }
  }
}

void DocDataSegmentReader::CollectPhrasesMarked(int32_t document, int32_t mark, int32_t bit,
                                                const StoredWordsHit& hit, ClusterTable& table) {
  if (index_->Version() < 1) return;
  int32_t best = -1;
  const std::vector<int32_t> sentences = HitSentences(hit, best);
  if (sentences.empty()) return;
  StoredWordsRecord stored;
  if (!ReadStoredWords(document, stored)) return;
  const uint32_t bitMask = uint32_t{1} << (static_cast<uint32_t>(bit) % 32);
  OpenPhrases open;
  std::vector<StoredWordEntry> entries;
  WString key;
  WString written;
  for (int32_t j : sentences) {
    SentenceEntries(stored, j, entries);
    for (const StoredWordEntry& entry : entries) {
      if (!entry.isWord) {
        open.Clear();
        continue;
      }
      DecodeFormInto(entry.key, key);
      DecodeFormInto(entry.written, written);
      ClusterWordEntry& word = table.FindOrAddWord(key);
      word.root->documentMask |= bitMask;
      if (word.lastDocument != mark) {
        ++word.documentCount;
        word.lastDocument = mark;
        if (!word.root->HasDisplayForm()) word.root->displayForm = table.PoolString(written);
      }
      if (entry.continuesRun) {
        open.Continue(word, written, table, bitMask);
      } else {
        open.Clear();
      }
      open.Append(word.root);
    }
  }
}

}  // namespace Toveld
