#include "runtime/ErrorReporter.h"

#include "runtime/Log.h"
#include "runtime/Text.h"

namespace Toveld {
namespace {

constexpr size_t kMaxMessage = 2047;

void Report(const std::string& fileName, const xercesc::SAXParseException& exception) {
  const XMLCh* message = exception.getMessage();
  WStringView text = message != nullptr ? WStringView(message) : WStringView();
  if (text.size() > kMaxMessage) text = text.substr(0, kMaxMessage);
  OutputToGeneralLog("Error parsing '%s' message: %ls", fileName, text);
}

}  // namespace

void ErrorReporter::warning(const xercesc::SAXParseException&) {}

void ErrorReporter::error(const xercesc::SAXParseException& exception) { Report(fileName, exception); }

void ErrorReporter::fatalError(const xercesc::SAXParseException& exception) { Report(fileName, exception); }

void ErrorReporter::resetErrors() {}

}  // namespace Toveld
