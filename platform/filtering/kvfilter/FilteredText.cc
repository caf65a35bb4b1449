/*
 * Turns the raw bytes of a text or HTML file into UTF-8. HtmlToUtf8 first runs TextToUtf8, then
 * walks the result once from left to right, and at each position skips a comment, drops a tag,
 * decodes a reference or copies one byte. Markup is ASCII, so copying byte by byte keeps
 * multi-byte characters whole. No state outlives a call.
 */
#include "platform/filtering/kvfilter/FilteredText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/Utf8.h"

namespace Toveld {
namespace {

void AppendCodePoint(uint32_t code, std::string& out) {
  char buffer[4];
  out.append(buffer, EncodeUtf8(code, buffer));
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The lower-cased name of the tag that starts at `text[0]` ('<'), without
// a leading '/'.
std::string TagName(std::string_view tag) {
  size_t i = 1;
  if (i < tag.size() && tag[i] == '/') ++i;
  std::string name;
  while (i < tag.size() && ((tag[i] >= 'a' && tag[i] <= 'z') || (tag[i] >= 'A' && tag[i] <= 'Z') ||
                            (tag[i] >= '0' && tag[i] <= '9'))) {
    name.push_back(Lower(tag[i++]));
  }
  return name;
}

bool BreaksLine(const std::string& name) {
  return name == "p" || name == "br" || name == "div" || name == "li" || name == "tr" || name == "title" ||
         (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
}

// Position of the case-insensitive `needle` in `text` from `from`; npos.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) {
  // The needle must already be lower case, since only the text side is folded. The bound is a sum,
  // so a needle longer than the text ends the loop at once instead of wrapping an unsigned
  // difference.
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Decodes the character reference at text[i] ('&') into `out`; returns the
// bytes it used, 0 when it is not one.
size_t DecodeReference(std::string_view text, size_t i, std::string& out) {
  const size_t end = text.find(';', i);
  // At most nine characters may stand between '&' and ';', enough for "#x10FFFF". A stray '&' far
  // from the next ';' thus stays text.
  if (end == std::string_view::npos || end - i > 10) return 0;
  const std::string_view name = text.substr(i + 1, end - i - 1);
  static constexpr struct {
    std::string_view name;
    uint32_t code;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& named : kNamed) {
    if (name == named.name) {
      AppendCodePoint(named.code, out);
      return end - i + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string digits(name.substr(hex ? 2 : 1));
  if (digits.empty()) return 0;
  char* stop = nullptr;
  const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
  // strtoul must have consumed every digit, so "#65x" is refused. "&#x41;" gives 65 and uses six
  // bytes.
  if (*stop != '\0' || code == 0 || code > 0x10FFFF) return 0;
  AppendCodePoint(static_cast<uint32_t>(code), out);
  return end - i + 1;
}

}  // namespace

std::string TextToUtf8(const std::string& bytes) {
  if (IsWellFormedUtf8(bytes)) return bytes;
  std::string out;
  // Each byte is its own code point: 0xE9 becomes C3 A9. Without the cast, a signed char would
  // widen to a huge code.
  for (char c : bytes) AppendCodePoint(static_cast<unsigned char>(c), out);
  return out;
}

std::string HtmlToUtf8(const std::string& bytes) {
  const std::string source = TextToUtf8(bytes);
  const std::string_view html(source);
  std::string out;
  size_t i = 0;
  while (i < html.size()) {
    if (html.compare(i, 4, "<!--") == 0) {
      const size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (html[i] == '<') {
      const size_t end = html.find('>', i);
      // A '<' with no '>' after it ends the output, and the rest of the file is dropped.
      if (end == std::string_view::npos) break;
      const std::string_view tag = html.substr(i, end - i + 1);
      const std::string name = TagName(tag);
      // The tag is at least "<>", so both indexes exist. Only an opening tag that does not close
      // itself has contents to skip.
      const bool opens = tag[1] != '/' && tag[tag.size() - 2] != '/';
      i = end + 1;
      if ((name == "script" || name == "style") && opens) {
        const size_t close = FindNoCase(html, "</" + name, i);
        if (close == std::string_view::npos) break;
        const size_t closeEnd = html.find('>', close);
        i = closeEnd == std::string_view::npos ? html.size() : closeEnd + 1;
        continue;
      }
      // Opening and closing tags both break the line: "<p>a</p>" gives a line feed, "a" and
      // another line feed.
      if (BreaksLine(name)) out.push_back('\n');
      continue;
    }
    if (html[i] == '&') {
      if (const size_t used = DecodeReference(html, i, out)) {
        i += used;
        continue;
      }
    }
    out.push_back(html[i++]);
  }
  return out;
}

}  // namespace Toveld
