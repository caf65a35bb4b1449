/*
 * Runs the HTML parser on a string and flattens the resulting document into plain UTF-8 values
 * that a test can compare. ParseHtml hands the parser's document straight to DescribeAndRelease,
 * which copies text, title and attributes out and then gives the document up. The recording
 * control answers the parser's questions during that parse, so its fields are read afterwards.
 */
#include "tests/parsers/HtmlParsing.h"

#include <memory>

#include "index/InternalDocumentBase.h"
#include "parsers/HostCallbackTable.h"
#include "parsers/fennick/HTMLParser.h"
#include "parsers/fennick/HostFunctions.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// An unset wanted text matches nothing, so an empty comment is not taken for a marker that was
// left empty.
bool Matches(WStringView comment, const WString& wanted) { return !wanted.empty() && comment == wanted; }

}  // namespace

void RecordingHtmlControl::GetInterface(const InterfaceIdentifier& id, void** object) {
  *object = id == IID_IHtmlParserControl ? static_cast<IHtmlParserControl*>(this) : nullptr;
}

bool RecordingHtmlControl::IsStartComment(const WChar* text, int length) {
  // Only this method records lengths; the end check leaves the list alone.
  commentLengths.push_back(length);
  const WStringView comment(text, static_cast<size_t>(length));
  return Matches(comment, startComment) || Matches(comment, bothComment);
}

bool RecordingHtmlControl::IsEndComment(const WChar* text, int length) {
  const WStringView comment(text, static_cast<size_t>(length));
  return Matches(comment, endComment) || Matches(comment, bothComment);
}

void UseHostFunctionsForHtml() { StoreHostFunctions(MakeHostCallbacks()); }

HtmlParse DescribeAndRelease(IDocument* document) {
  HtmlParse parse;
  if (document == nullptr) return parse;
  parse.made = true;
  AppendUtf8CodePoints(document->GetText(), parse.text);
  parse.title = "(none)";
  const auto* base = dynamic_cast<InternalDocumentBase*>(document);
  for (const AttributePair* pair = base->AttributesBegin(); pair != base->AttributesEnd(); ++pair) {
    std::string value;
    AppendUtf8CodePoints(pair->value, value);
    if (pair->name == u"__title") {
      parse.title = value;
    } else {
      parse.attributes.emplace_back(ToUtf8String(pair->name), value);
    }
  }
  // Everything in `parse` is a copy by now, so nothing refers to the document after this.
  document->Release();
  return parse;
}

HtmlParse ParseHtml(std::string_view html, int charset, IParserControl* control) {
  std::unique_ptr<IDocumentParser2, InterfaceReleaser> parser(new HTMLParser());
  return DescribeAndRelease(parser->Parse(html.data(), static_cast<int>(html.size()), charset, control));
}

}  // namespace Toveld
