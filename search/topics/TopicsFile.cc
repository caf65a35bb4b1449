#include "search/topics/TopicsFile.h"

#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "runtime/ErrorReporter.h"
#include "runtime/SettingsFileParser.h"
#include "runtime/InputStream.h"
#include "runtime/Log.h"
#include "runtime/XMLPlatformScope.h"
#include "runtime/XMLText.h"

namespace Toveld {
namespace {

WString Decimal(int32_t value) { return WidenLatin1(std::to_string(value)); }

// The Topic element's parts as written; empty texts are missing parts.
struct TopicParts {
  WString id;
  WString name;
  WString parent;
};

TopicParts ReadParts(const xercesc::DOMElement& element) {
  TopicParts parts;
  const XMLCh* id = element.getAttribute(u"id");
  if (id != nullptr) parts.id = id;
  for (const xercesc::DOMNode* child = element.getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
    const auto* childElement = static_cast<const xercesc::DOMElement*>(child);
    const WStringView tag(childElement->getTagName());
    if (tag == u"Name") parts.name = GetElementText(childElement);
    if (tag == u"SuperTopic") parts.parent = GetElementText(childElement);
  }
  return parts;
}

// One line naming the topic by its first part present and listing the
// missing ones.
void LogMissingParts(const TopicParts& parts) {
  WString topic;
  if (!parts.id.empty()) {
    topic = u"Error in topic ID " + Decimal(ParseInt32(parts.id));
  } else if (!parts.name.empty()) {
    topic = u"Error in topic name " + parts.name;
  } else if (!parts.parent.empty()) {
    topic = u"Error in topic with parent ID " + Decimal(ParseInt32(parts.parent));
  } else {
    topic = u"Error in topics.xml file";
  }
  WString missing;
  if (parts.id.empty()) missing += u"Topic ID";
  if (parts.name.empty()) missing += u" Topic Name";
  if (parts.parent.empty()) missing += u" Topic Super Topic";
  OutputToGeneralLog("%ls.  missing: %ls", topic, missing);
}

// The lists are counted once: a list of elements by tag name counts by
// walking the whole document again, and item(i) in order then walks on
// from the item before.
void ReadDocument(const xercesc::DOMDocument& document, const TopicsFile::RootHandler& onRoot,
                  const TopicsFile::TopicHandler& onTopic) {
  const xercesc::DOMNodeList* roots = document.getElementsByTagName(u"Topics");
  const XMLSize_t rootCount = roots->getLength();
  for (XMLSize_t i = 0; i < rootCount; ++i) {
    const auto* root = static_cast<const xercesc::DOMElement*>(roots->item(i));
    if (root->getAttributeNode(u"Root") != nullptr) onRoot(WString(root->getAttribute(u"Root")));
  }
  const xercesc::DOMNodeList* topics = document.getElementsByTagName(u"Topic");
  const XMLSize_t topicCount = topics->getLength();
  for (XMLSize_t i = 0; i < topicCount; ++i) {
    const auto* element = static_cast<const xercesc::DOMElement*>(topics->item(i));
    const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
    if (attributes == nullptr || attributes->getLength() == 0) {
      OutputToGeneralLog("Topic in Topics.xml has no information.");
    }
    TopicParts parts = ReadParts(*element);
    if (parts.id.empty() || parts.name.empty() || parts.parent.empty()) {
      LogMissingParts(parts);
      continue;
    }
    onTopic(TopicsFile::Entry{ParseInt32(parts.id), ParseInt32(parts.parent), std::move(parts.name)});
  }
}

// The file's bytes, read through the folder.
std::string ReadBytes(Directory& folder) {
  Ref<InputStream> input = folder.OpenInput(WString(TopicsFile::kFileName));
  std::string bytes(static_cast<size_t>(input->Length()), '\0');
  input->ReadBytes(bytes.data(), bytes.size());
  return bytes;
}

constexpr char kUnknownError[] = "An unknown error occured during parsing topics.xml.";

// Parses the file's bytes and reports its content. REQUIRES: the parser
// library is initialised; it must stay so while an exception of the library
// is handled, hence the handling here.
void Parse(const std::string& bytes, const TopicsFile::RootHandler& onRoot, const TopicsFile::TopicHandler& onTopic) {
  try {
    xercesc::XercesDOMParser parser;
    ErrorReporter reporter("topics.xml");
    PrepareSettingsFileParser(parser, reporter);
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                            "topics.xml");
    parser.parse(source);
    const xercesc::DOMDocument* document = parser.getDocument();
    if (document != nullptr) ReadDocument(*document, onRoot, onTopic);
  } catch (const xercesc::DOMException& e) {
    WChar text[2048] = {};
    const bool known = xercesc::DOMImplementation::loadDOMExceptionMsg(e.code, text, 2047);
    OutputToGeneralLog("DOM Error during parsing topics.xml.   Message: %ls", known ? text : u"(Unknown)");
  } catch (...) {
    OutputToGeneralLog(kUnknownError);
  }
}

}  // namespace

void TopicsFile::Read(Directory& folder, const RootHandler& onRoot, const TopicHandler& onTopic) {
  try {
    const std::string bytes = ReadBytes(folder);
    XMLPlatformScope platform;
    Parse(bytes, onRoot, onTopic);
  } catch (...) {
    // The file could not be read, or the parser library not initialised.
    OutputToGeneralLog(kUnknownError);
  }
}

}  // namespace Toveld
