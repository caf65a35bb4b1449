// ErrorReporter: the XML parser's error handler for the configuration files.
//
// Errors and fatal errors each write one general-log line naming the file,
// the parser's message and where the parser met it, and are kept for the
// caller (who may show them to the person at the console); warnings and
// resets do nothing. It never stops a parse itself: the parser's own rules
// decide what follows an error. One reporter serves one parse at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "runtime/Text.h"

namespace Toveld {

class ErrorReporter : public xercesc::ErrorHandler {
 public:
  // One error of the parse: the parser's message (cut to 2047 characters)
  // and its position in the file, 0 where the parser gives none (a file
  // that cannot be opened).
  struct ParseError {
    WString message;
    uint64_t line = 0;
    uint64_t column = 0;

    // " (line L, column C)", or nothing without a position.
    std::string Position() const;
  };

  // `fileName`: the file being parsed, as it should appear in the log.
  explicit ErrorReporter(std::string fileName) : fileName(std::move(fileName)) {}

  void warning(const xercesc::SAXParseException& exception) override;
  // "Error parsing '<file>' message: <message> (line L, column C)",
  // bounded as every log line is (BoundLogText).
  void error(const xercesc::SAXParseException& exception) override;
  void fatalError(const xercesc::SAXParseException& exception) override;
  void resetErrors() override;

  // The errors and fatal errors reported so far, in order.
  const std::vector<ParseError>& errors() const { return errors_; }

 private:
  void Report(const xercesc::SAXParseException& exception);

  std::string fileName;
  std::vector<ParseError> errors_;
};

}  // namespace Toveld
