/*
 * Joins the tokens of a QueryLexer into one line; the lexer stands on its first token once made,
 * so the loop reads before it advances.
 */
#include "tests/support/QueryTokens.h"

#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "search/query/QueryLexer.h"

namespace Toveld {

std::string QueryTokens(const WString& text, int32_t language, int limit) {
  QueryLexer lexer(language, text.c_str());
  std::string out;
  for (int i = 0; i < limit; ++i) {
    if (!out.empty()) out += " ";
    out += Format("%d:", lexer.Kind()) + ToUtf8String(lexer.Text());
    if (lexer.Kind() == kTokenNear || lexer.Kind() == kTokenTypo) {
      out += Format("#%d", lexer.Parameter());
    }
    // The end token is written before the loop stops.
    if (lexer.Kind() == kTokenEnd) break;
    lexer.NextToken();
  }
  return out;
}

}  // namespace Toveld
