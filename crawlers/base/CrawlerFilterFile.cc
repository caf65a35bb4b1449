#include "crawlers/base/CrawlerFilterFile.h"

#include <string_view>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "runtime/ErrorReporter.h"
#include "runtime/Log.h"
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

std::string_view WithoutDeclaration(std::string_view content) {
  if (content.substr(0, 5) != "<?xml") return content;
  const size_t end = content.find("?>");
  return end == std::string_view::npos ? content : content.substr(end + 2);
}

}  // namespace

std::string FormatFilterRules(const std::vector<std::string>& rules) {
  std::string out = "<Filters>";
  out += kFilterFileLineEnd;
  for (const std::string& rule : rules) {
    for (std::string_view kind : kRuleKinds) {
      const size_t prefixLength = kind.size() + 1;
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
  std::string wrapped = kSyntheticRootStart;
  wrapped += WithoutDeclaration(content);
  wrapped += kSyntheticRootEnd;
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
