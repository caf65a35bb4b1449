/*
 * Parses the file into a Xerces DOM tree and walks that tree twice, handing the MIME maps to one
 * callback and then the extension maps to the other. The tree belongs to the parser on the stack
 * of Read, so the values are copied into WStrings for the handlers, and a handler that wants to
 * keep one must copy it again. Xerces must be initialised before Read is called, because the
 * parser is built there.
 */
#include "parsers/ParsersFile.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include "runtime/ErrorReporter.h"
#include "runtime/SettingsFileParser.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"

namespace Toveld {
namespace {

constexpr WChar kUnknown[] = u"(Unknown)";

// The attribute's value, or null when the element lacks it.
const WChar* AttributeOf(const xercesc::DOMElement& element, const WChar* name) {
  // getAttribute gives an empty string for a missing attribute, so hasAttribute has to tell the
  // two apart: DLLName="" counts as present and is handed over empty. The pointer belongs to the
  // document.
  return element.hasAttribute(name) ? element.getAttribute(name) : nullptr;
}

const WChar* OrUnknown(const WChar* value) { return value ? value : kUnknown; }

void ReadMimeMaps(const xercesc::DOMDocument& document, const ParsersFile::MimeMapHandler& onMimeMap) {
  const xercesc::DOMNodeList* maps = document.getElementsByTagName(u"MimeMap");
  const XMLSize_t count = maps ? maps->getLength() : 0;
  for (XMLSize_t i = 0; i < count; ++i) {
    const auto* element = static_cast<const xercesc::DOMElement*>(maps->item(i));
    const WChar* mimeType = AttributeOf(*element, u"MimeType");
    const WChar* dllName = AttributeOf(*element, u"DLLName");
    const WChar* factoryName = AttributeOf(*element, u"FactoryName");
    if (!mimeType || !dllName || !factoryName) {
      OutputToGeneralLog("Error processing MimeType: Type=%ls, DLLName=%ls, factory_name=%ls", OrUnknown(mimeType),
                         OrUnknown(dllName), OrUnknown(factoryName));
      continue;
    }
    onMimeMap({mimeType, dllName, factoryName, element->hasAttribute(u"CoumpoundDocument"),
               element->hasAttribute(u"IDocumenParser2")});
  }
  // The count includes skipped elements: a file whose one MimeMap is incomplete logs that
  // element's error but not this line.
  if (count == 0) OutputToGeneralLog("No MimeMap found in Document types.");
}

void ReadExtensionMaps(const xercesc::DOMDocument& document, const ParsersFile::ExtensionMapHandler& onExtensionMap) {
  const xercesc::DOMNodeList* maps = document.getElementsByTagName(u"ExtensionMap");
  const XMLSize_t count = maps ? maps->getLength() : 0;
  for (XMLSize_t i = 0; i < count; ++i) {
    const auto* element = static_cast<const xercesc::DOMElement*>(maps->item(i));
    const WChar* extension = AttributeOf(*element, u"Ext");
    const WChar* mimeType = AttributeOf(*element, u"MimeType");
    if (!extension || !mimeType) {
      OutputToGeneralLog("Error processing ExtensionMap: ext=%ls, mime=%ls", OrUnknown(extension), OrUnknown(mimeType));
      continue;
    }
    onExtensionMap(extension, mimeType);
  }
  if (count == 0) OutputToGeneralLog("No ExtensionMap found in Document types.");
}

}  // namespace

void ParsersFile::Read(const WString& path, const MimeMapHandler& onMimeMap, const ExtensionMapHandler& onExtensionMap) {
  try {
    xercesc::XercesDOMParser parser;
    ErrorReporter reporter("parsers.xml");
    PrepareSettingsFileParser(parser, reporter);
    OutputToGeneralLog("Reading parser information from %ls", path);
    parser.parse(NativePath(path).c_str());
    const xercesc::DOMDocument* document = parser.getDocument();
    if (document == nullptr) return;
    // MIME maps go first, so every complete one has been handed over before the first extension
    // that may refer to it.
    ReadMimeMaps(*document, onMimeMap);
    ReadExtensionMaps(*document, onExtensionMap);
  } catch (const xercesc::XMLException& e) {
    OutputToGeneralLog("An error occurred during parsing of Document Parser. Message: %ls", e.getMessage());
  } catch (const xercesc::DOMException& e) {
    WChar text[2048] = {};
    // The limit is one unit less than the buffer, so the zero that ends the text survives a
    // message of full length.
    const bool known = xercesc::DOMImplementation::loadDOMExceptionMsg(e.code, text, 2047);
    OutputToGeneralLog("DOM Error during Document Parser parsing.   Message: %ls", known ? text : kUnknown);
  } catch (...) {
    // An exception thrown by a handler can end here too: the remaining elements are not read, and
    // the caller sees a normal return.
    OutputToGeneralLog("An unknown error occured during Document Parser parsing.");
  }
}

}  // namespace Toveld
