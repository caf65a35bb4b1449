#include "runtime/ErrorReporter.h"

#include "runtime/Log.h"
#include "runtime/Text.h"

namespace Toveld {
namespace {

void Report(const std::string& fileName, const xercesc::SAXParseException& exception) {
  const XMLCh* message = exception.getMessage();
  const WStringView text = message != nullptr ? WStringView(message) : WStringView();
  OutputToGeneralLog("Error parsing '%s' message: %ls", fileName, text);
}

}  // namespace

void ErrorReporter::warning(const xercesc::SAXParseException&) {}

void ErrorReporter::error(const xercesc::SAXParseException& exception) { Report(fileName, exception); }

void ErrorReporter::fatalError(const xercesc::SAXParseException& exception) { Report(fileName, exception); }

void ErrorReporter::resetErrors() {}

}  // namespace Toveld
