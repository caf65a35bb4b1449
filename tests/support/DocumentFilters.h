// Document filters for tests: one that refuses a fixed set of documents and
// counts its calls, and a stand-in index of document states.
#pragma once

#include <set>
#include <vector>

#include "index/DocumentStates.h"
#include "index/PostingsStreams.h"

namespace Toveld::Testing {

// Accepts every document except the refused ones; counts Accept calls.
class RefusingFilter final : public ISearchDocumentFilter {
 public:
  explicit RefusingFilter(std::set<int> refused = {}) : refused_(std::move(refused)) {}
  bool Accept(int document) override {
    ++calls;
    return refused_.count(document) == 0;
  }
  void Refuse(int document) { refused_.insert(document); }

  int calls = 0;

 private:
  std::set<int> refused_;
};

// The document states of an index held in a vector: document d's state is
// states[d]; numbers outside the vector are live.
class MemoryDocumentStates final : public IDocumentStates {
 public:
  explicit MemoryDocumentStates(std::vector<int> states) : states_(std::move(states)) {}
  int GetMaxDocument() override { return static_cast<int>(states_.size()); }
  int GetDocumentState(int document) override {
    if (document < 0 || document >= GetMaxDocument()) return kDocumentLive;
    return states_[document];
  }
  void SetState(int document, int state) { states_[document] = state; }

 private:
  std::vector<int> states_;
};

}  // namespace Toveld::Testing
