// HtmlTagTable: the 58 tag names the HTML parser acts on, each with the
// parser's handler for it. A closing tag's name keeps its '/' ("/h5"), so
// it sorts before every opening name. Every other name is skipped with its
// attributes.
//
// The names are lower case and sorted; lookups compare whole names,
// ignoring case.
//
// Thread-safety: constant; any thread.
#pragma once

#include <span>
#include <string_view>

namespace Toveld {

class HTMLParser;

struct HtmlTag {
  std::string_view name;
  // Runs with the parser's position right after the tag's name and
  // consumes the rest of the tag.
  void (HTMLParser::*handler)();
};

class HtmlTagTable {
 public:
  static std::span<const HtmlTag> Entries();
  // The entry whose name equals `key` ignoring case; null when none does.
  static const HtmlTag* Find(std::string_view key);

 private:
  static const HtmlTag kTags[];
};

}  // namespace Toveld
