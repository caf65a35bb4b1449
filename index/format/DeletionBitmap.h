// DeletionBitmap: a segment's deleted documents in memory, one bit per
// document: bit (d & 31) of word (d >> 5) is set when document d is deleted
// (the words of the ".del" file, DeletionsFile.h).
//
// Allocated whole when the segment opens, so readers never meet a bitmap
// that appears or moves. Bits are set atomically and read without a lock:
// searches test documents while the partition deletes others.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "index/format/DeletionsFile.h"

namespace Toveld {

class DeletionBitmap {
 public:
  // All clear, DeletionWordCount(documentCount) words. REQUIRES:
  // documentCount >= 0.
  explicit DeletionBitmap(int32_t documentCount)
      : wordCount_(DeletionWordCount(documentCount)), words_(new std::atomic<uint32_t>[wordCount_]) {
    for (size_t i = 0; i < wordCount_; ++i) words_[i].store(0, std::memory_order_relaxed);
  }

  // REQUIRES: 0 <= document < the segment's document count.
  bool IsSet(int32_t document) const {
    return (Word(document).load(std::memory_order_relaxed) & Bit(document)) != 0;
  }
  // Sets the bit; false when it was already set.
  bool Set(int32_t document) { return (Word(document).fetch_or(Bit(document)) & Bit(document)) == 0; }

  // Copies `words` in (at most the bitmap's words).
  void Load(const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size() && i < wordCount_; ++i) words_[i].store(words[i], std::memory_order_relaxed);
  }
  // A copy of every word.
  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> words(wordCount_);
    for (size_t i = 0; i < wordCount_; ++i) words[i] = words_[i].load(std::memory_order_relaxed);
    return words;
  }

 private:
  std::atomic<uint32_t>& Word(int32_t document) const { return words_[static_cast<size_t>(document) >> 5]; }
  static uint32_t Bit(int32_t document) { return uint32_t{1} << (document & 31); }

  size_t wordCount_;
  std::unique_ptr<std::atomic<uint32_t>[]> words_;
};

}  // namespace Toveld
