/*
 * Builds the string a connection is opened with and takes secrets out of texts. Composing wraps
 * user name and password in braces. Masking walks a connection string attribute by attribute and
 * finds where each value ends by the same brace rule, while hiding replaces a known secret
 * wherever it stands in any text.
 */
#include "crawlers/database/DatabaseConnectionString.h"

namespace Toveld {
namespace {

constexpr WStringView kMask = u"********";

// `value` as an ODBC braced value.
WString Braced(const WString& value) {
  // For example, a}b becomes {a}}b}, and the ';' of x;y stays inside the braces.
  WString braced = u"{";
  for (const WChar c : value) {
    braced += c;
    if (c == u'}') braced += u'}';
  }
  return braced + u'}';
}

WStringView Trimmed(WStringView text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

bool IsSecretName(WStringView name) {
  return EqualsNoCase(Trimmed(name), u"PWD") || EqualsNoCase(Trimmed(name), u"Password");
}

// The end of the value that begins at `start` of `text`: a braced value
// runs to its closing '}' ("}}" stands for one '}'), any other to the next
// ';'.
size_t ValueEnd(WStringView text, size_t start) {
  size_t i = start;
  while (i < text.size() && text[i] == u' ') ++i;
  if (i < text.size() && text[i] == u'{') {
    // In {a}};b};X=1 the pair }} is stepped over, so the value ends at the ';' after b}. Without a
    // closing brace the value runs to the end of the text.
    for (++i; i < text.size(); ++i) {
      if (text[i] != u'}') continue;
      if (i + 1 < text.size() && text[i + 1] == u'}') {
        ++i;
        continue;
      }
      ++i;
      break;
    }
  }
  const size_t end = text.find(u';', i);
  return end == WStringView::npos ? text.size() : end;
}

}  // namespace

WString ComposeConnectionString(const WString& connection, const WString& user, const WString& password) {
  WString composed = connection;
  if (!composed.empty() && composed.back() != u';') composed += u';';
  return composed + u"UID=" + Braced(user) + u";PWD=" + Braced(password) + u";";
}

WString MaskConnectionSecrets(const WString& connection) {
  const WStringView text = connection;
  WString masked;
  size_t start = 0;
  while (start < text.size()) {
    const size_t equals = text.find(u'=', start);
    const size_t semicolon = text.find(u';', start);
    // In Trusted;PWD=x the ';' at 7 comes before the '=' at 11, so "Trusted;" is copied as it is
    // and the walk goes on at 8.
    if (equals == WStringView::npos || (semicolon != WStringView::npos && semicolon < equals)) {
      // An attribute without a value.
      const size_t end = semicolon == WStringView::npos ? text.size() : semicolon + 1;
      masked += text.substr(start, end - start);
      start = end;
      continue;
    }
    const size_t end = ValueEnd(text, equals + 1);
    masked += text.substr(start, equals + 1 - start);
    masked += IsSecretName(text.substr(start, equals - start)) ? kMask : text.substr(equals + 1, end - equals - 1);
    if (end < text.size()) masked += u';';
    start = end + 1;
  }
  return masked;
}

WString HideSecret(const WString& text, const WString& secret) {
  if (secret.empty()) return text;
  WString hidden;
  size_t start = 0;
  // An empty secret would match everywhere without moving `start`, hence the return above.
  for (size_t found = text.find(secret); found != WString::npos; found = text.find(secret, start)) {
    hidden.append(text, start, found - start);
    hidden += kMask;
    start = found + secret.size();
  }
  hidden.append(text, start, WString::npos);
  return hidden;
}

}  // namespace Toveld
