// ResultMarks: the mark-up of a search's passages, which are HTML: the
// passage text escaped (HtmlEscaped) and its query words and related words
// marked, each with a class of its own ("qword", "rword"); the marks are
// the only markup. A related word inside a query word is marked inside its
// mark. Both kinds of word match within the boundaries given (Highlighter):
// those of the text that the search's language cuts.
//
// Made once per search from the result set's word lists; Mark may then be
// called from several threads at once.
#pragma once

#include <vector>

#include "runtime/Text.h"
#include "search/records/Highlighter.h"

namespace Toveld {

// `text` as HTML text: '&', '<', '>', '"' and '\'' as "&amp;", "&lt;",
// "&gt;", "&quot;" and "&#39;".
WString HtmlEscaped(WStringView text);

class ResultMarks {
 public:
  ResultMarks(const std::vector<WString>& queryWords, const std::vector<WString>& relatedWords,
              Highlighter::Boundaries boundaries = Highlighter::Boundaries::kWords);
  ResultMarks(const ResultMarks&) = delete;
  ResultMarks& operator=(const ResultMarks&) = delete;

  // `text` as HTML, with the query words marked, and the related words in
  // each piece that the query words' marks leave or hold.
  WString Mark(const WString& text) const;

 private:
  // Appends `piece` escaped, with the related words marked.
  void AppendWithRelatedWords(const WString& piece, WString& out) const;

  const bool hasQueryWords_;
  const bool hasRelatedWords_;
  Highlighter queryWords_;
  Highlighter relatedWords_;
};

}  // namespace Toveld
