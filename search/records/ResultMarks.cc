/*
 * Builds the HTML in two nested passes: Mark cuts the raw text at the query word matches and hands
 * the pieces inside and between them to AppendWithRelatedWords, which cuts each again at the
 * related word matches. Escaping comes last, on the smallest pieces, so a word such as "amp"
 * cannot match inside an entity and the match offsets stay valid.
 */
#include "search/records/ResultMarks.h"

namespace Toveld {
namespace {

constexpr WStringView kQueryWordOpen = u"<span class='qword'>";
constexpr WStringView kRelatedWordOpen = u"<span class='rword'>";
constexpr WStringView kMarkClose = u"</span>";

void AppendEscaped(WStringView text, WString& out) {
  for (const WChar c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default: out.push_back(c);
    }
  }
}

}  // namespace

WString HtmlEscaped(WStringView text) {
  WString out;
  out.reserve(text.size());
  AppendEscaped(text, out);
  return out;
}

ResultMarks::ResultMarks(const std::vector<WString>& queryWords, const std::vector<WString>& relatedWords,
                         Highlighter::Boundaries boundaries)
    : hasQueryWords_(!queryWords.empty()),
      hasRelatedWords_(!relatedWords.empty()),
      queryWords_(queryWords, WString(kQueryWordOpen) + u"$1" + WString(kMarkClose), boundaries),
      relatedWords_(relatedWords, WString(kRelatedWordOpen) + u"$1" + WString(kMarkClose), boundaries) {}

WString ResultMarks::Mark(const WString& text) const {
  WString out;
  out.reserve(text.size() + text.size() / 8);
  if (!hasQueryWords_) {
    AppendWithRelatedWords(text, out);
    return out;
  }
  size_t copied = 0;
  for (const auto& [begin, end] : queryWords_.Matches(text)) {
    // Each piece is matched as a text of its own, so its cut ends count as text ends for the word
    // boundaries, and a related word that reaches across the edge of a query word is not marked.
    AppendWithRelatedWords(text.substr(copied, begin - copied), out);
    out += kQueryWordOpen;
    AppendWithRelatedWords(text.substr(begin, end - begin), out);
    out += kMarkClose;
    copied = end;
  }
  // Without a match, this is the whole text.
  AppendWithRelatedWords(text.substr(copied), out);
  return out;
}

void ResultMarks::AppendWithRelatedWords(const WString& piece, WString& out) const {
  if (!hasRelatedWords_) {
    AppendEscaped(piece, out);
    return;
  }
  size_t copied = 0;
  for (const auto& [begin, end] : relatedWords_.Matches(piece)) {
    AppendEscaped(WStringView(piece).substr(copied, begin - copied), out);
    out += kRelatedWordOpen;
    AppendEscaped(WStringView(piece).substr(begin, end - begin), out);
    out += kMarkClose;
    copied = end;
  }
  AppendEscaped(WStringView(piece).substr(copied), out);
}

}  // namespace Toveld
