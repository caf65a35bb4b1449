// DecodeLinkEntities: a link as written in an HTML attribute, with its
// named character references made plain, as links leave the parser.
#pragma once

#include <string>

namespace Toveld {

// Replaces in `value` every "&name;" whose name HtmlEntityTable knows (as
// the text scanner looks it up) by the UTF-8 bytes of its character.
// Numeric references, unknown names and an '&' without a later ';' stay as
// they are; replaced text is not scanned again.
void DecodeLinkEntities(std::string& value);

}  // namespace Toveld
