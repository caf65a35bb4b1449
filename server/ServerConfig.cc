/*
 * Loads the server's XML settings into the fields of one object while it is constructed; the
 * getters then only return what was stored. Read parses the file and hands the first matching
 * element to ReadRoot, which passes sections on to ReadDotNet and ReadJavaInterfaces. Fields
 * without an element keep the initial values given in the class. Problems met on the way are
 * collected in readErrors, and port numbers are judged later, by FindBadJavaPort.
 */
#include "server/ServerConfig.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include "runtime/ErrorReporter.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/SettingsFileParser.h"
#include "runtime/Utf8.h"
#include "runtime/XMLPlatformScope.h"
#include "runtime/XMLText.h"

namespace Toveld {
namespace {

using xercesc::DOMElement;

bool Is(const DOMElement& element, WStringView name) { return WStringView(element.getTagName()) == name; }

bool IsNoCase(const DOMElement& element, WStringView name) {
  return EqualsNoCase(WStringView(element.getTagName()), name);
}

int32_t NumberOf(const DOMElement& element) { return ParseInt32(WStringView(GetElementText(&element))); }

// Reads a port's number and keeps its text.
void ReadPort(const DOMElement& element, int32_t& number, WString& text) {
  // The text is kept because the number alone cannot show what was written: "abc" is stored as 0,
  // and FindBadJavaPort quotes the text.
  text = GetElementText(&element);
  number = ParseInt32(WStringView(text));
}

// An attribute is a "yes" when its value starts with 'Y' or 'y'.
bool YesAttribute(const DOMElement& element, const WChar* name) {
  const WChar* value = element.getAttribute(name);
  // Xerces returns an empty string for an absent attribute, so value[0] is then the terminator and
  // the answer is no.
  return value != nullptr && (value[0] == u'Y' || value[0] == u'y');
}

ServerConfig::Application ReadApplication(const DOMElement& element) {
  ServerConfig::Application application;
  application.port = ParseInt32(WStringView(element.getAttribute(u"Port")));
  application.secure = YesAttribute(element, u"Secure");
  for (const DOMElement* child = element.getFirstElementChild(); child; child = child->getNextElementSibling()) {
    if (Is(*child, u"Name")) application.name = GetElementText(child);
    if (Is(*child, u"Root")) application.root = GetElementText(child);
  }
  return application;
}

}  // namespace

// The file name is appended directly, so the folder must end with its separator.
ServerConfig::ServerConfig() { Read(ServerDirectories::Instance().GetConfDir() + u"server.xml"); }

std::optional<WString> ServerConfig::GetCLRVersion() const {
  // An empty VersionString element counts the same as none.
  if (clrVersion.empty()) return std::nullopt;
  return clrVersion;
}

WString ServerConfig::GetCLRBuildFlavor() const { return clrBuildFlavor.empty() ? WString(u"wks") : clrBuildFlavor; }

std::optional<std::string> ServerConfig::FindBadJavaPort() const {
  if (!useJavaInterfaces) return std::nullopt;
  // Array order decides which bad port is reported first. DebugPort takes part only with debug on,
  // so a bad number there is ignored otherwise.
  const struct {
    const char* name;
    int32_t number;
    const WString& text;
    bool listened;
  } ports[] = {
      {"RMIRegistryPort", rmiRegistryPort, rmiRegistryPortText, true},
      {"CodeBasePort", codeBasePort, codeBasePortText, true},
      {"DebugPort", debugPort, debugPortText, debug},
  };
  for (const auto& port : ports) {
    // "abc" was read as 0 and "70000" as 70000, so both are refused; a port left at its default,
    // such as 2001, passes although its text is empty.
    if (port.listened && (port.number < 1 || port.number > 65535)) {
      return Format("%s \"%ls\"", port.name, port.text);
    }
  }
  return std::nullopt;
}

void ServerConfig::Read(const WString& path) {
  FileInfo info;
  if (GetFileInfo(path, info) != 0) {
    OutputToGeneralLog("Can't find %s.  Java interfaces are not available", NativePath(path));
    return;
  }
  // Declared outside the try block, so it outlives the parser and is still in place when the
  // handlers below read the exception's message.
  XMLPlatformScope xml;
  try {
    xercesc::XercesDOMParser parser;
    ErrorReporter reporter("server.xml");
    PrepareSettingsFileParser(parser, reporter);
    parser.parse(NativePath(path).c_str());
    for (const ErrorReporter::ParseError& error : reporter.errors()) {
      readErrors.push_back(Format("Error parsing %s: %ls%s", NativePath(path), error.message, error.Position()));
    }
    // After a fatal error the document holds what was read before it.
    const xercesc::DOMDocument* document = parser.getDocument();
    if (document == nullptr) return;
    const xercesc::DOMNodeList* roots = document->getElementsByTagName(u"ToveldServer");
    if (roots == nullptr || roots->getLength() == 0) return;
    // The cast holds because getElementsByTagName lists only elements. The parser owns the
    // document, so the values must be copied into the fields before the parser goes out of scope.
    ReadRoot(*static_cast<const DOMElement*>(roots->item(0)));
  } catch (const xercesc::XMLException& e) {
    KeepReadError(Format("An error occurred during parsing of server.xml. Message: %ls", e.getMessage()));
  } catch (const xercesc::DOMException& e) {
    OutputToGeneralLog("A DOMException has occured");
    WChar text[2048] = {};
    // The limit of 2047 leaves the last unit of the zeroed buffer as terminator.
    const bool known = xercesc::DOMImplementation::loadDOMExceptionMsg(e.code, text, 2047);
    KeepReadError(Format("DOM Error during server.xml parsing.   Message: %ls", known ? text : u"(Unknown)"));
  } catch (...) {
    // Keeps other exceptions of the parse from leaving the constructor; fields set before the
    // throw keep their values.
    KeepReadError("An unknown error occured during server.xml parsing.");
  }
}

void ServerConfig::KeepReadError(const std::string& line) {
  // The line goes in as an argument, not as the format, since parser messages may contain percent
  // signs.
  OutputToGeneralLog("%s", line);
  readErrors.push_back(line);
}

void ServerConfig::ReadRoot(const DOMElement& root) {
  for (const DOMElement* section = root.getFirstElementChild(); section;
       section = section->getNextElementSibling()) {
    if (Is(*section, u"ComInterfaces")) {
      for (const DOMElement* child = section->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        if (Is(*child, u"IdleTimeout")) idleTimeout = NumberOf(*child);
      }
    } else if (Is(*section, u"DotNet")) {
      ReadDotNet(*section);
    } else if (Is(*section, u"JavaInterfaces")) {
      ReadJavaInterfaces(*section);
    }
  }
}

void ServerConfig::ReadDotNet(const DOMElement& section) {
  // The section's presence is the switch: an empty DotNet element turns this on, with version and
  // flavor left to the getters' fallbacks.
  useDotNet = true;
  for (const DOMElement* child = section.getFirstElementChild(); child; child = child->getNextElementSibling()) {
    if (Is(*child, u"VersionString")) {
      clrVersion = GetElementText(child);
    } else if (Is(*child, u"BuildFlavor")) {
      clrBuildFlavor = GetElementText(child);
    } else if (Is(*child, u"Flags")) {
      clrFlags = NumberOf(*child);
    }
  }
}

void ServerConfig::ReadJavaInterfaces(const DOMElement& section) {
  useJavaInterfaces = true;
  // The attributes are assigned even when absent, so a second JavaInterfaces section without Debug
  // sets debug back to false, and LogLevel to 0, while ports read from the first section stay.
  debug = YesAttribute(section, u"Debug");
  jniValidate = YesAttribute(section, u"JNIValidate");
  rmiLog = YesAttribute(section, u"RMILog");
  dumpJavaOptions = YesAttribute(section, u"DumpJavaOptions");
  logLevel = ParseInt32(WStringView(section.getAttribute(u"LogLevel")));
  for (const DOMElement* child = section.getFirstElementChild(); child; child = child->getNextElementSibling()) {
    if (Is(*child, u"RMIMachineName")) {
      rmiMachineName = GetElementText(child);
    } else if (Is(*child, u"RMIRegistryPort")) {
      // Reached only when the element exists: without it 2001 stays, whereas an empty element
      // stores 0, which FindBadJavaPort then refuses.
      ReadPort(*child, rmiRegistryPort, rmiRegistryPortText);
    } else if (Is(*child, u"CodeBasePort")) {
      ReadPort(*child, codeBasePort, codeBasePortText);
    } else if (IsNoCase(*child, u"DebugPort")) {
      ReadPort(*child, debugPort, debugPortText);
    } else if (IsNoCase(*child, u"JREHome")) {
      jreHome = GetElementText(child);
    } else if (Is(*child, u"Authentication")) {
      authentication = GetElementText(child);
    } else if (IsNoCase(*child, u"JvmOptions")) {
      for (const DOMElement* option = child->getFirstElementChild(); option;
           option = option->getNextElementSibling()) {
        // Order is kept as in the file, and a second JvmOptions element adds to the list.
        if (Is(*option, u"Option")) jvmOptions.push_back(ToUtf8String(GetElementText(option)));
      }
    } else if (IsNoCase(*child, u"Application")) {
      applications.push_back(ReadApplication(*child));
    }
  }
}

}  // namespace Toveld
