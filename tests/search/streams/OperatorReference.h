// A reference model of the query operators for the randomized tests.
//
// Each operator is computed over materialized postings (every document with
// its frequency and the sequence of occurrences a fresh walk of the stream
// yields), document by document, with the operators' own rules: the near
// check's anchor pass, the phrase check that moves the first word on, the or
// that takes the frequency of the operand added first, the field occurrences
// paired by the first end not below each start. It shares no code with the
// streams.
#pragma once

#include <vector>

namespace Toveld::Testing {

struct RefOcc {
  int position;
  int sentence;
  int tag;
};

struct RefDoc {
  int doc;
  int freq;
  std::vector<RefOcc> occs;  // position level only
};

// The documents a stream yields, in order.
using RefList = std::vector<RefDoc>;

enum class Level { kDocument, kPosition };

RefList RefAnd(const std::vector<RefList>& operands, Level level);
RefList RefNear(const std::vector<RefList>& operands, int distance, Level level);
RefList RefPhrase(const std::vector<RefList>& operands, Level level);
RefList RefAndNot(const std::vector<RefList>& operands);
RefList RefOr(const std::vector<RefList>& operands, Level level);
// REQUIRES: the content's occurrence test is the plain one over its
// occurrences (not a position-level and or a field).
RefList RefField(const RefList& starts, const RefList& ends, const RefList& content);

}  // namespace Toveld::Testing
