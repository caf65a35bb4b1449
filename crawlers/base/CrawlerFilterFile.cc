/*
 * Checks, writes and reads back a crawler's filter rules. RequireLoadableFilterRules refuses a
 * list that would not survive the trip through the file, FormatFilterRules turns a list into the
 * file's text, and ParseFilterFile with ReadFilterRules as its callback turns that text into a
 * list again. Both directions take their names from kRuleKinds, which serve as rule prefixes and
 * as element names alike, so writing and reading agree. Nothing is kept between calls.
 */
#include "crawlers/base/CrawlerFilterFile.h"

#include <cstdint>
#include <exception>
#include <string_view>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "crawlers/urls/UrlFilterList.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ErrorReporter.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/SettingsFileParser.h"
#include "runtime/Text.h"
#include "runtime/Utf8.h"
#include "runtime/XMLEscape.h"
#include "runtime/XMLPlatformScope.h"
#include "runtime/XMLText.h"

namespace Toveld {
namespace {

// The element names, in the order a rule's prefix is matched.
constexpr std::string_view kRuleKinds[] = {"disallow", "allow", "noindex", "nofollow"};

// The element that holds both top-level elements of the file while it is
// parsed; the file never contains it.
constexpr char kSyntheticRootStart[] = "<CrawlerConfigFile>";
constexpr char kSyntheticRootEnd[] = "</CrawlerConfigFile>";

// An XML declaration may stand only at the very start of a document, so it has to go before the
// synthetic root is put in front. One without its closing mark is passed on whole, for the parser
// to report.
std::string_view WithoutDeclaration(std::string_view content) {
  if (content.substr(0, 5) != "<?xml") return content;
  const size_t end = content.find("?>");
  return end == std::string_view::npos ? content : content.substr(end + 2);
}

// The length of the prefix of `rule` that names one of the kinds, colon
// included; 0 when it names none.
size_t KindPrefixLength(std::string_view rule) {
  // The size test comes first so that the colon's index lies inside the rule. "Disallow:*.cgi"
  // matches the first kind, whose name has 8 letters, and gives 9.
  for (std::string_view kind : kRuleKinds) {
    if (rule.size() > kind.size() && rule[kind.size()] == ':' && EqualsNoCase(rule.substr(0, kind.size()), kind)) {
      return kind.size() + 1;
    }
  }
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the UTF-8 sequence of `length` bytes at `p` (the lead
// byte's bits already in `value`), or -1 when it is cut short or longer
// than needed.
int32_t SequenceValue(std::string_view text, size_t p, size_t length, uint32_t value, uint32_t minimum) {
  // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and 3 * 64 + 0x29 gives
  // 0xE9. A value below `minimum` had a shorter form: C0 80 gives 0, under 0x80, and is refused.
  if (p + length > text.size()) return -1;
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[p + i]);
    if (!IsContinuation(byte)) return -1;
    value = (value << 6) | (byte & 0x3Fu);
  }
  return value < minimum ? -1 : static_cast<int32_t>(value);
}

// Why the filter file would not hold `pattern` as it is; null when it
// would.
const char16_t* PatternFault(std::string_view pattern) {
  size_t p = 0;
  while (p < pattern.size()) {
    const auto lead = static_cast<unsigned char>(pattern[p]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7F) return u"it holds a control character";
      ++p;
      continue;
    }
    // Stays -1 for a lead byte that no branch takes, a stray continuation byte (80 to BF) or F5
    // and above, which is then reported as not UTF-8.
    int32_t code = -1;
    size_t length = 0;
    if (lead >= 0xC0 && lead < 0xE0) {
      length = 2, code = SequenceValue(pattern, p, 2, lead & 0x1Fu, 0x80);
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3, code = SequenceValue(pattern, p, 3, lead & 0x0Fu, 0x800);
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = SequenceValue(pattern, p, 4, lead & 0x07u, 0x10000);
      // F4 can still lead past the last code point: F4 90 80 80 gives 0x110000.
      if (code > 0x10FFFF) code = -1;
    }
    if (code < 0) return u"it is not UTF-8 text";
    if (code >= 0xDC00 && code <= 0xDFFF) return u"it holds an unpaired surrogate";
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A Java string's pair: the high half, then the low half.
      const size_t low = p + 3;
      // ED A0 BD ED B8 80 passes: the first three bytes give D83D, the next three DE00, and p then
      // moves on by 6. A low half met on its own was refused above, since a valid one is consumed
      // here with its high half.
      const bool paired = low + 3 <= pattern.size() && static_cast<unsigned char>(pattern[low]) == 0xED &&
                          SequenceValue(pattern, low, 3, 0x0D, 0x800) >= 0xDC00 &&
                          SequenceValue(pattern, low, 3, 0x0D, 0x800) <= 0xDFFF;
      if (!paired) return u"it holds an unpaired surrogate";
      length = 6;
    }
    p += length;
  }
  return nullptr;
}

}  // namespace

void RequireLoadableFilterRules(const std::vector<std::string>& rules) {
  for (size_t i = 0; i < rules.size(); ++i) {
    const int32_t number = static_cast<int32_t>(i + 1);
    const std::string& rule = rules[i];
    const size_t prefix = KindPrefixLength(rule);
    if (prefix == 0) {
      throw ServerRuntimeError(kErrorBadFilterRule, number,
                               u"it begins with none of disallow:, allow:, noindex: and nofollow:");
    }
    // Encoding faults are looked for before the expression is tried, so a badly encoded pattern is
    // named as such and does not reach the filter list.
    if (const char16_t* fault = PatternFault(std::string_view(rule).substr(prefix))) {
      throw ServerRuntimeError(kErrorBadFilterRule, number, fault);
    }
    try {
      // The list is a throwaway: adding the rule to it shows whether the pattern can be used, and
      // its exception becomes the reason given.
      UrlFilterList().AddFilterStrings({rule});
    } catch (const std::exception& e) {
      throw ServerRuntimeError(kErrorBadFilterRule, number,
                               u"its pattern is no expression a crawl can use: " + DecodeUtf8Strict(e.what()));
    }
  }
}

std::string FormatFilterRules(const std::vector<std::string>& rules) {
  std::string out = "<Filters>";
  out += kFilterFileLineEnd;
  for (const std::string& rule : rules) {
    for (std::string_view kind : kRuleKinds) {
      const size_t prefixLength = kind.size() + 1;
      // The element name comes from the table, not from the rule, so "NoIndex:a" is written as a
      // noindex element with the text "a". ReadFilterRules needs this, as it compares element
      // names with letter case.
      if (rule.size() < prefixLength || rule[kind.size()] != ':' ||
          !EqualsNoCase(std::string_view(rule).substr(0, kind.size()), kind)) {
        continue;
      }
      out += '<';
      out += kind;
      out += '>';
      AppendEscapedXMLText(out, std::string_view(rule).substr(prefixLength), 0);
      out += "</";
      out += kind;
      out += '>';
      out += kFilterFileLineEnd;
      break;
    }
  }
  out += "</Filters>";
  out += kFilterFileLineEnd;
  return out;
}

bool ParseFilterFile(const std::string& content, const std::string& fileName,
                     const std::function<void(const xercesc::DOMDocument&)>& onDocument) {
  // XML allows one root element only; without the wrapping, the second top-level element would be
  // a parse error.
  std::string wrapped = kSyntheticRootStart;
  wrapped += WithoutDeclaration(content);
  wrapped += kSyntheticRootEnd;
  // Stands outside the try block so that Xerces is still initialized while the parser is destroyed
  // and while the handlers read an exception's message.
  XMLPlatformScope platform;
  try {
    xercesc::XercesDOMParser parser;
    ErrorReporter reporter(fileName);
    PrepareSettingsFileParser(parser, reporter);
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(wrapped.data()), wrapped.size(),
                                            fileName.c_str());
    parser.parse(source);
    const xercesc::DOMDocument* document = parser.getDocument();
    if (document == nullptr) return false;
    // The parser owns the document and frees it on return, so the callback must copy out what it
    // wants to keep. A Xerces exception raised by the callback is logged below like a parse error.
    onDocument(*document);
    return true;
  } catch (const xercesc::XMLException& e) {
    OutputToGeneralLog("Error parsing '%s' message: %ls", fileName, e.getMessage());
  } catch (const xercesc::DOMException& e) {
    OutputToGeneralLog("Error parsing '%s' message: %ls", fileName, e.getMessage());
  }
  return false;
}

void ReadFilterRules(const xercesc::DOMDocument& document, std::vector<std::string>& rules) {
  const xercesc::DOMNodeList* found = document.getElementsByTagName(u"Filters");
  if (found == nullptr || found->getLength() == 0) return;
  // Only direct children count, and line ends between them are text nodes, which the node type
  // test passes over. Rules are appended, so a caller that wants a fresh list empties it first.
  for (const xercesc::DOMNode* child = found->item(0)->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
    const auto* element = static_cast<const xercesc::DOMElement*>(child);
    const std::string name = ToUtf8String(WStringView(element->getTagName()));
    for (std::string_view kind : kRuleKinds) {
      if (name != kind) continue;
      std::string rule(kind);
      rule += ':';
      AppendUtf8CodePoints(GetElementText(element), rule);
      ToLowerInPlace(rule);
      OutputToLog(2, "Added Filter %s", rule);
      rules.push_back(std::move(rule));
      break;
    }
  }
}

}  // namespace Toveld
