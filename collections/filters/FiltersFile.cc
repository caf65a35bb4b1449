/*
 * Turns the Filter elements of an XML settings file into FilterInfo records and hands each to a
 * callback as it is met. Read parses the file into a DOM tree and walks it; ReadFilter checks one
 * element step by step and logs and returns at the first problem, so one bad entry does not stop
 * the next. The strings looked up along the way point into the tree, which the parser owns, so
 * they are good only while Read runs. The caller must have Xerces initialised, as SearchFilters
 * does with its XMLPlatformScope member.
 */
#include "collections/filters/FiltersFile.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include "runtime/ErrorReporter.h"
#include "runtime/SettingsFileParser.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"

namespace Toveld {
namespace {

// The attribute's value, or null when the element lacks it.
const WChar* AttributeOf(const xercesc::DOMElement& element, const WChar* name) {
  // getAttribute gives an empty string for an absent attribute, so hasAttribute is what tells
  // absent from empty: Jar="" comes back non-null and still counts as given.
  return element.hasAttribute(name) ? element.getAttribute(name) : nullptr;
}

bool HasAttributes(const xercesc::DOMElement& element) {
  const xercesc::DOMNamedNodeMap* attributes = element.getAttributes();
  return attributes != nullptr && attributes->getLength() > 0;
}

// The first child element named "Location"; null when there is none.
const xercesc::DOMElement* FirstLocation(const xercesc::DOMElement& filter) {
  // Walks direct children only; a Location nested deeper is not found.
  for (const xercesc::DOMElement* child = filter.getFirstElementChild(); child != nullptr;
       child = child->getNextElementSibling()) {
    if (WCompare(child->getTagName(), u"Location") == 0) return child;
  }
  return nullptr;
}

void ReadFilter(const xercesc::DOMElement& element, const FiltersFile::FilterHandler& onFilter) {
  if (!HasAttributes(element)) {
    OutputToGeneralLog("No attributes specified for Filter tag in filters.xml.  Skipping.");
    return;
  }
  const WChar* filterId = AttributeOf(element, u"FilterID");
  const WChar* name = AttributeOf(element, u"Name");
  if (filterId == nullptr || name == nullptr) {
    OutputToGeneralLog("Missing FilterID or Name Attribute for Filter tag in filters.xml.  Skipping.");
    return;
  }
  // An empty or non-numeric FilterID passes the null check above and becomes id 0, so two such
  // filters reach the handler with the same id.
  const int32_t id = ParseInt32(WStringView(filterId));
  OutputToGeneralLog("Found Search Filter Name=%ls ID=%d", name, id);

  const xercesc::DOMElement* location = FirstLocation(element);
  if (location == nullptr || !HasAttributes(*location)) {
    OutputToGeneralLog("Missing Location Attributes for Filter %ls", name);
    return;
  }
  const WChar* jar = AttributeOf(*location, u"Jar");
  const WChar* assembly = AttributeOf(*location, u"Assembly");
  const WChar* className = AttributeOf(*location, u"Class");
  if (jar == nullptr && assembly == nullptr) {
    OutputToGeneralLog("Missing Jar or Assembly Attribute for Filter %ls", name);
    return;
  }
  if (className == nullptr) {
    OutputToGeneralLog("Missing Class Attribute for Filter %ls", name);
    return;
  }
  FilterInfo filter;
  filter.java = jar != nullptr;
  // The check above leaves at least one of the two non-null. With Jar="x.jar" and Assembly="y",
  // java is true, location becomes x.jar and y is dropped without a log line.
  filter.location = filter.java ? jar : assembly;
  filter.name = name;
  filter.className = className;
  if (const WChar* description = AttributeOf(element, u"Description")) filter.description = description;
  OutputToGeneralLog(filter.java ? "Creating Java based Filter Name=%ls ID=%d Location=%ls Class=%ls"
                                 : "Creating .NET based Filter Name=%ls ID=%d Location=%ls Class=%ls",
                     filter.name, id, filter.location, filter.className);
  onFilter(id, filter);
}

}  // namespace

void FiltersFile::Read(const WString& path, const FilterHandler& onFilter) {
  try {
    xercesc::XercesDOMParser parser;
    ErrorReporter reporter("filters.xml");
    PrepareSettingsFileParser(parser, reporter);
    parser.parse(NativePath(path).c_str());
    // After a fatal error the document holds what was read before it.
    const xercesc::DOMDocument* document = parser.getDocument();
    if (document == nullptr) return;
    const xercesc::DOMNodeList* filters = document->getElementsByTagName(u"Filter");
    const XMLSize_t count = filters ? filters->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
      // The list holds nothing but elements, so the downcast from DOMNode holds. A Filter nested
      // inside another is an entry of its own.
      ReadFilter(*static_cast<const xercesc::DOMElement*>(filters->item(i)), onFilter);
    }
  } catch (const xercesc::XMLException& e) {
    OutputToGeneralLog("An error occurred during parsing of filters.xml. Message: %ls", e.getMessage());
  } catch (const xercesc::DOMException& e) {
    WChar text[2048] = {};
    // The limit is one below the array's size, and the array starts zeroed, so the loaded text
    // stays terminated.
    const bool known = xercesc::DOMImplementation::loadDOMExceptionMsg(e.code, text, 2047);
    OutputToGeneralLog("An error occurred during parsing of filters.xml. Message: %ls", known ? text : e.getMessage());
  }
}

}  // namespace Toveld
