// FilteredText: the UTF-8 text this KeyView kit writes for a text or an
// HTML file.
//
// Text that is valid UTF-8 stays as it is; other text is read as
// ISO-8859-1. Of HTML, the markup goes: tags, comments, and the contents
// of script and style elements; the elements that break lines (p, br, div,
// li, tr, title, h1 to h6) leave a line feed; the character references
// &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric ones are decoded.
#pragma once

#include <string>

namespace Toveld {

std::string TextToUtf8(const std::string& bytes);
std::string HtmlToUtf8(const std::string& bytes);

}  // namespace Toveld
