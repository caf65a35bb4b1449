/*
 * Holds two sets of comment markers and converts them to and from their XML section. ReadSection
 * fills the sets from a parsed document, the Is... methods answer lookups, and WriteSection pairs
 * the sets up again as text. The link between a start marker and its end marker isn't kept, since
 * each goes into its own set.
 */
#include "crawlers/base/CommentMarkers.h"

#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "crawlers/base/CrawlerFilterFile.h"
#include "runtime/Hash.h"
#include "runtime/Utf8.h"
#include "runtime/XMLEscape.h"

namespace Toveld {
namespace {

// Room for the markers of a usual filter file without rehashing.
constexpr size_t kInitialBuckets = 100;

WString AttributeOf(const xercesc::DOMElement& element, const char16_t* name) {
  const XMLCh* value = element.getAttribute(name);
  return value == nullptr ? WString() : WString(value);
}

}  // namespace

// Has to ignore case just as NoCaseEqual does: markers that compare equal must hash alike, or a
// lookup would search the wrong bucket.
size_t CommentMarkers::NoCaseHash::operator()(const WString& s) const { return CaseInsensitiveHash(s); }

CommentMarkers::CommentMarkers() : start_(kInitialBuckets), end_(kInitialBuckets) {}

bool CommentMarkers::IsStartMarker(const WChar* text, size_t length) {
  MutexGuard guard(lock_);
  return start_.contains(WString(text, length));
}

bool CommentMarkers::IsEndMarker(const WChar* text, size_t length) {
  MutexGuard guard(lock_);
  return end_.contains(WString(text, length));
}

bool CommentMarkers::HasStartMarkers() {
  MutexGuard guard(lock_);
  return !start_.empty();
}

void CommentMarkers::ReadSection(const xercesc::DOMDocument& document) {
  const xercesc::DOMNodeList* found = document.getElementsByTagName(u"HtmlParserControl");
  // Without a section the markers already held stay as they are.
  if (found == nullptr || found->getLength() == 0) return;
  MutexGuard guard(lock_);
  for (const xercesc::DOMNode* child = found->item(0)->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    // The line breaks and tabs between elements arrive as text nodes, which must be passed over
    // before the cast below.
    if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
    const auto& element = static_cast<const xercesc::DOMElement&>(*child);
    if (WStringView(element.getTagName()) != u"Control") continue;
    start_.insert(AttributeOf(element, u"StartComment"));
    end_.insert(AttributeOf(element, u"EndComment"));
  }
}

void CommentMarkers::WriteSection(OutputStream& out) {
  // The section is built in memory so that the lock is released before the stream is written to.
  std::string text = "<HtmlParserControl>";
  text += kFilterFileLineEnd;
  {
    MutexGuard guard(lock_);
    auto end = end_.begin();
    for (auto start = start_.begin(); start != start_.end() && end != end_.end(); ++start, ++end) {
      text += "\t<Control StartComment=\"";
      AppendEscapedXMLAttribute(text, ToUtf8String(*start));
      text += "\" EndComment=\"";
      AppendEscapedXMLAttribute(text, ToUtf8String(*end));
      text += "\"/>";
    }
  }
  text += "</HtmlParserControl>";
  text += kFilterFileLineEnd;
  out.WriteBytes(text.data(), text.size());
}

}  // namespace Toveld
