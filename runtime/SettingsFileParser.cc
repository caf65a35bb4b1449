/*
 * Configures a Xerces DOM parser that the caller owns and has yet to start; it parses nothing
 * itself.
 */
#include "runtime/SettingsFileParser.h"

namespace Toveld {

void PrepareSettingsFileParser(xercesc::XercesDOMParser& parser, ErrorReporter& reporter) {
  parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
  parser.setDoNamespaces(false);
  parser.setDoSchema(false);
  parser.setValidationSchemaFullChecking(false);
  parser.setErrorHandler(&reporter);
}

}  // namespace Toveld
