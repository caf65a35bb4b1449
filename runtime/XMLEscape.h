// XMLEscape: makes 8-bit (UTF-8) values safe to place in the builder's text.
//
// Text content escapes '&' and '<', and '>' only where it would complete the
// sequence "]]>"; attribute values escape '&', '<' and the double quote.
// Both also repair what XML 1.0 does not allow: control characters other
// than tab, line feed and carriage return, U+FFFE, U+FFFF, lone surrogates
// and malformed UTF-8 each become U+FFFD, and a surrogate pair written as
// two 3-byte sequences (the server's own UTF-8 form of a pair) becomes the
// 4-byte form of the character it stands for. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

// Appends `value` escaped as text content. `precedingBrackets` is the number
// of ']' that end the text already written (only 0, 1 or 2 matter).
void AppendEscapedXMLText(std::string& out, std::string_view value, int precedingBrackets);

// Appends `value` escaped as a double-quoted attribute value.
void AppendEscapedXMLAttribute(std::string& out, std::string_view value);
