// ErrorReporter: the XML parser's error handler for the configuration files.
//
// Errors and fatal errors each write one general-log line naming the file
// and the parser's message; warnings and resets do nothing. It never stops a
// parse itself: the parser's own rules decide what follows an error. One
// reporter serves one parse at a time.
#pragma once

#include <string>

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

namespace Toveld {

class ErrorReporter : public xercesc::ErrorHandler {
 public:
  // `fileName`: the file being parsed, as it should appear in the log.
  explicit ErrorReporter(std::string fileName) : fileName(std::move(fileName)) {}

  void warning(const xercesc::SAXParseException& exception) override;
  // "Error parsing '<file>' message: <message>", bounded as every log line
  // is (BoundLogText).
  void error(const xercesc::SAXParseException& exception) override;
  void fatalError(const xercesc::SAXParseException& exception) override;
  void resetErrors() override;

 private:
  std::string fileName;
};

}  // namespace Toveld
