#include "search/WordFreqAndNotStream.h"

#include "search/Intersection.h"

namespace Toveld {

namespace {

template <typename Operand>
void AddAndNotOperand(std::vector<Ref<Operand>>& operands, Ref<Operand> operand, bool& ended) {
  if (!operand || operand->end) {
    // Without its source nothing can be reported; an exclusion that matches
    // nothing simply drops out.
    if (operands.empty()) ended = true;
    return;
  }
  operands.push_back(std::move(operand));
}

// Moves the source past `doc` to its next document that no exclusion holds;
// false when the source runs out.
template <typename Operand>
bool AndNotNext(const std::vector<Ref<Operand>>& operands, int& doc) {
  Operand* source = operands[0].get();
  int after = doc;
  for (;;) {
    if (!source->SkipTo(after + 1)) return false;
    int candidate = source->Doc();
    bool excluded = false;
    for (size_t i = 1; i < operands.size() && !excluded; ++i) {
      Operand* op = operands[i].get();
      excluded = !op->end && op->SkipTo(candidate) && op->Doc() == candidate;
    }
    if (!excluded) {
      doc = candidate;
      return true;
    }
    after = candidate;
  }
}

}  // namespace

void WordFreqAndNotStream::AddStream(Ref<WordFreqStreamReader> operand) {
  AddAndNotOperand(operands_, std::move(operand), end);
}

void WordFreqAndNotStream::Next() {
  if (end || operands_.empty() || !AndNotNext(operands_, doc_)) end = true;
}

bool WordFreqAndNotStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

void WordPosAndNotStream::AddStream(Ref<WordPosStreamReader> operand) {
  AddAndNotOperand(operands_, std::move(operand), end);
}

void WordPosAndNotStream::Next() {
  if (end || operands_.empty() || !AndNotNext(operands_, doc_)) end = true;
}

bool WordPosAndNotStream::SkipTo(int target) { return SkipToByNext(*this, doc_, target); }

int WordPosAndNotStream::GetTag() {
  if (operands_.empty()) return WordFreqStreamReader::GetTag();
  return operands_[0]->GetTag();
}

}  // namespace Toveld
