#include "search/records/ResultMarks.h"

namespace Toveld {

ResultMarks::ResultMarks(const std::vector<WString>& queryWords, const std::vector<WString>& relatedWords)
    : hasQueryWords_(!queryWords.empty()),
      hasRelatedWords_(!relatedWords.empty()),
      queryWords_(queryWords, u"<span class='qword'>$1</span>"),
      relatedWords_(relatedWords, u"<span class='rword'>$1</span>") {}

WString ResultMarks::Mark(WString text) const {
  if (hasQueryWords_) text = queryWords_.Mark(text);
  if (hasRelatedWords_) text = relatedWords_.Mark(text);
  return text;
}

}  // namespace Toveld
