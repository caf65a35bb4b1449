// ResultMarks: the mark-up of a search's passages: its query words and its
// related words, each marked with a class of its own ("qword", "rword").
//
// Made once per search from the result set's word lists; Mark may then be
// called from several threads at once.
#pragma once

#include <vector>

#include "runtime/Text.h"
#include "search/records/Highlighter.h"

namespace Toveld {

class ResultMarks {
 public:
  ResultMarks(const std::vector<WString>& queryWords, const std::vector<WString>& relatedWords);
  ResultMarks(const ResultMarks&) = delete;
  ResultMarks& operator=(const ResultMarks&) = delete;

  // `text` with the query words marked, then the related words.
  WString Mark(WString text) const;

 private:
  const bool hasQueryWords_;
  const bool hasRelatedWords_;
  Highlighter queryWords_;
  Highlighter relatedWords_;
};

}  // namespace Toveld
