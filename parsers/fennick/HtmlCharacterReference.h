// HtmlCharacterReference: reads one character reference of HTML text, as
// the parser decodes them in a document's text, its title and its "meta"
// values.
//
// A reference is '&' and either a run of letters that HtmlEntityTable knows
// (looked up as it says) or '#' and a run of decimal digits whose value is a
// character (not 0, no surrogate, at most U+10FFFF); a ';' after the run
// belongs to it. Any other '&' starts no reference and stands for itself,
// as the bytes after it do. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Toveld {

struct HtmlCharacterReference {
  // The character named; 0 when the '&' starts no reference.
  uint32_t code = 0;
  // The bytes of the reference, its '&' and ';' included.
  size_t length = 0;
  // The '&' is followed by '#' and digits (perhaps none) that reach the end
  // of the text: where the text is a whole document, such a reference may
  // be cut, and gives nothing.
  bool digitsReachEnd = false;
};

// The reference that begins `text`. REQUIRES: text starts with '&'.
HtmlCharacterReference ReadHtmlCharacterReference(std::string_view text);

}  // namespace Toveld
