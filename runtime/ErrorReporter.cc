/*
 * Receives the parser's callbacks and sends errors and fatal errors through one path, Report,
 * which logs first and stores second, so a failure to store costs no log line.
 */
#include "runtime/ErrorReporter.h"

#include "runtime/Format.h"
#include "runtime/Log.h"

namespace Toveld {

std::string ErrorReporter::ParseError::Position() const {
  if (line == 0) return {};
  return Format(" (line %llu, column %llu)", line, column);
}

void ErrorReporter::warning(const xercesc::SAXParseException&) {}

void ErrorReporter::error(const xercesc::SAXParseException& exception) { Report(exception); }

void ErrorReporter::fatalError(const xercesc::SAXParseException& exception) { Report(exception); }

void ErrorReporter::resetErrors() {}

void ErrorReporter::Report(const xercesc::SAXParseException& exception) {
  const XMLCh* message = exception.getMessage();
  // A string view must not be built from a null pointer, so a missing message becomes empty text.
  const WStringView text = message != nullptr ? WStringView(message) : WStringView();
  ParseError error{WString(text), exception.getLineNumber(), exception.getColumnNumber()};
  OutputToGeneralLog("Error parsing '%s' message: %ls%s", fileName, error.message, error.Position());
  try {
    // The move has to follow the log line, which still reads the message.
    errors_.push_back(std::move(error));
  } catch (...) {
    // Out of memory: the line is logged, the caller sees one error less.
  }
}

}  // namespace Toveld
