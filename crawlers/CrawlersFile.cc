/*
 * Turns the entries of an XML settings document into calls of a handler. Read parses the file with
 * Xerces, takes the "Crawler" elements in document order and gives each to ReadCrawler, which
 * checks it and either logs a reason and returns or calls the handler. A refused entry doesn't
 * stop the loop, while an exception ends it and is logged in Read. Elements passed to the handler
 * belong to the parser's document and die with it when Read leaves its try block.
 */
#include "crawlers/CrawlersFile.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include "runtime/ErrorReporter.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "runtime/SettingsFileParser.h"
#include "runtime/XMLPlatformScope.h"

namespace Toveld {
namespace {

constexpr int32_t kFirstJavaType = 100;
constexpr int32_t kLastJavaType = 199;

void ReadCrawler(const xercesc::DOMElement& element, const CrawlersFile::TypeHandler& onType) {
  const xercesc::DOMNamedNodeMap* attributes = element.getAttributes();
  if (attributes == nullptr || attributes->getLength() == 0) {
    OutputToGeneralLog("No attributes specified for Crawler tag in crawlers.xml.  Skipping.");
    return;
  }
  // Xerces returns an empty string for an absent attribute, so presence has to be asked for
  // separately from the value.
  if (!element.hasAttribute(u"TypeID") || !element.hasAttribute(u"Name") || !element.hasAttribute(u"Type")) {
    OutputToGeneralLog("crawlers.xml file has Crawler tag missing one of TypeID, Name, Type.  Skipping.");
    return;
  }
  const WString name = element.getAttribute(u"Name");
  if (WCompare(element.getAttribute(u"Type"), u"Java") != 0) {
    OutputToGeneralLog("Only Java crawlers currently supported.  Name=%ls.  Skipping.", name);
    return;
  }
  const int32_t id = ParseInt32(WStringView(element.getAttribute(u"TypeID")));
  // Both bounds are accepted: 100 and 199 pass, while 99 and 200 are refused. A TypeID without
  // digits parses as 0 and is refused here too.
  if (id < kFirstJavaType || id > kLastJavaType) {
    OutputToGeneralLog("Crawler TypeID for must be between 100 and 200 for Java crawlers.  Name=%ls TypeID=%d.   Skipping",
                       name, id);
    return;
  }
  OutputToGeneralLog("Creating Java based Crawler Name=%ls ID=%d", name, id);
  onType(id, name, element);
}

}  // namespace

void CrawlersFile::Read(const WString& path, const TypeHandler& onType) {
  try {
    // Declared before the parser so that it is destroyed after it; Xerces objects must be gone
    // before the platform is shut down.
    XMLPlatformScope xml;
    xercesc::XercesDOMParser parser;
    ErrorReporter reporter("crawlers.xml");
    PrepareSettingsFileParser(parser, reporter);
    parser.parse(NativePath(path).c_str());
    // After a fatal error the document holds what was read before it.
    const xercesc::DOMDocument* document = parser.getDocument();
    if (document == nullptr) return;
    const xercesc::DOMNodeList* crawlers = document->getElementsByTagName(u"Crawler");
    const XMLSize_t count = crawlers ? crawlers->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
      ReadCrawler(*static_cast<const xercesc::DOMElement*>(crawlers->item(i)), onType);
    }
  } catch (const xercesc::XMLException& e) {
    OutputToGeneralLog("An error occurred during parsing of crawlers.xml. Message: %ls", e.getMessage());
  } catch (const xercesc::DOMException& e) {
    WChar text[2048] = {};
    // The limit of 2047 leaves the last unit of the zero-filled buffer as terminator.
    const bool known = xercesc::DOMImplementation::loadDOMExceptionMsg(e.code, text, 2047);
    OutputToGeneralLog("DOM Error during parsing of crawlers.xml.   Message: %ls",
                       known ? WString(text) : WString(u"(Unknown)"));
  } catch (...) {
    // Exceptions thrown by the handler also land in these catch blocks; the entries after the
    // failing one are then not handed over.
    OutputToGeneralLog("An unknown error occured parsing of crawlers.xml.");
  }
}

}  // namespace Toveld
