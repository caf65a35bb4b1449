/*
 * Adapts the server's document classes, logs, folders and parser registry to plain C-linkage
 * functions, gathered into a table of pointers for a parser library; where creating or parsing a
 * document throws, the library gets null instead.
 */
#include "parsers/HostCallbackTable.h"

#include <new>

#include "collections/documents/Document.h"
#include "collections/documents/Document2.h"
#include "parsers/DocParser.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

extern "C" IDocument* HostCreateDocument() {
  try {
    return new Document();
  } catch (...) {
    return nullptr;
  }
}

extern "C" IDocument2* HostCreateDocument2() {
  try {
    return new Document2();
  } catch (...) {
    return nullptr;
  }
}

extern "C" void HostOutputToLog(int level, const char* format, const FormatArg* args, size_t count) {
  if (format == nullptr || GetThreadLogSink() == nullptr) return;
  try {
    // Null `args` forces the count to 0, so a call with null and 3 formats with no arguments
    // rather than reading three from null.
    OutputToLogV(level, format, FormatArgs(args, args ? count : 0));
  } catch (...) {
    // A log line is never worth a failed parse.
  }
}

extern "C" void HostOutputToGeneralLog(const char* format, const FormatArg* args, size_t count) {
  if (format == nullptr) return;
  WriteGeneralLog(format, FormatArgs(args, args ? count : 0));
}

extern "C" const WChar* HostGetTempDirectory() { return ServerDirectories::Instance().GetTempDir(); }

extern "C" IDocument* HostParseHtmlFile(int charset, const char* path, int language) {
  try {
    // This parse is nested when a parser calls it from its own parse; that works because parse
    // calls run outside the registry lock, which this lookup needs. A null path becomes an empty
    // one.
    return DocParser::Instance().ParseDocument(charset, u"text/html", UTF8ToWide(path ? path : ""), language);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

HostCallbacks MakeHostCallbacks() {
  // Filled by position, so the order must follow the fields of HostCallbacks; all six signatures
  // differ, so swapping two entries does not compile.
  return HostCallbacks{HostCreateDocument,     HostCreateDocument2,  HostOutputToLog,
                       HostOutputToGeneralLog, HostGetTempDirectory, HostParseHtmlFile};
}

}  // namespace Toveld
