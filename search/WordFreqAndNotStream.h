// WordFreqAndNotStream and WordPosAndNotStream: the documents of the first
// operand (the source) that no other operand (an exclusion) holds.
//
// Composites made before their first document, filled with AddStream, then
// moved with Next. An ended operand is never added: an ended source empties
// the stream, an ended exclusion excludes nothing. Frequency and positions
// are the source's. Used by one search thread; no operation throws.
#pragma once

#include <vector>

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class WordFreqAndNotStream final : public WordFreqCompositeStreamReader {
 public:
  WordFreqAndNotStream() = default;

  // Takes over the caller's reference; the first operand added is the source.
  // REQUIRES: before the first Next.
  void AddStream(Ref<WordFreqStreamReader> operand) override;

  int Doc() override { return doc_; }
  int Freq() override { return operands_[0]->Freq(); }
  void Next() override;
  bool SkipTo(int target) override;

 private:
  std::vector<Ref<WordFreqStreamReader>> operands_;
  int doc_ = -1;
};

class WordPosAndNotStream final : public WordPosCompositeStreamReader {
 public:
  WordPosAndNotStream() = default;

  // Takes over the caller's reference; the first operand added is the source.
  // REQUIRES: before the first Next.
  void AddStream(Ref<WordPosStreamReader> operand) override;

  int Doc() override { return doc_; }
  int Freq() override { return operands_[0]->Freq(); }
  void Next() override;
  bool SkipTo(int target) override;
  int GetTag() override;

  int Position() override { return operands_[0]->Position(); }
  int Sentence() override { return operands_[0]->Sentence(); }
  const uint8_t* Payload() override { return operands_[0]->Payload(); }
  bool NextPosition() override { return operands_[0]->NextPosition(); }
  bool HasPositionIn(int from, int to) override { return operands_[0]->HasPositionIn(from, to); }

 private:
  std::vector<Ref<WordPosStreamReader>> operands_;
  int doc_ = -1;
};

}  // namespace Toveld
