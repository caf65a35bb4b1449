// ParserHostFixture: a server tree with a parsers.xml and plug-ins of the
// test's choosing, the registry read from it, and the test thread's log
// sink captured.
//
// Plug-ins are linked into "<tree>/bin/parsers/" under the names the test's
// parsers.xml uses. TearDown unloads every plug-in and makes the registry
// forget the file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "parsers/DocParser.h"
#include "runtime/Log.h"
#include "tests/parsers/plugin/CountingParserCounts.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ServerTree.h"

namespace Toveld {

// The test's own load of the counting plug-in: its counts survive the
// host's releases.
class CountingPlugin {
 public:
  CountingPlugin();
  ~CountingPlugin();
  CountingPlugin(const CountingPlugin&) = delete;
  CountingPlugin& operator=(const CountingPlugin&) = delete;

  CountingParserCounts& counts() { return *counts_; }
  void HoldParses(bool hold) { hold_(hold); }

 private:
  void* handle_;
  CountingParserCounts* counts_;
  CountingParserHoldFunction hold_;
};

// The text of `document` as UTF-8, then releases it; "(none)" for null.
std::string TextAndRelease(IDocument* document);

// The UTF-8 `utf8` in UTF-16 of either byte order, without a mark.
std::string Utf16Bytes(const std::string& utf8, bool bigEndian);

class ParserHostFixture : public ::testing::Test {
 protected:
  ParserHostFixture();
  void TearDown() override;

  // "<tree>/bin/parsers/" + name -> the library at `target`.
  void LinkPlugin(const std::string& name, const std::string& target);
  // Writes parsers.xml with `body` inside its root element and reads it.
  void LoadParsersXml(const std::string& body);
  // The general log without time prefixes.
  std::string GeneralLog() const { return server_.GeneralLogLines(); }
  // True when the general log has exactly this line.
  bool GeneralLogHas(const std::string& line) const;

  std::string ParsersDir() const { return server_.BinDir() + "parsers/"; }
  std::string TempDir() const { return server_.BinDir() + "temp/"; }
  // A file in the tree with these bytes; its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;

  DocParser& parser() { return DocParser::Instance(); }

  ScopedServerTree server_;
  CapturingLogSink log_;
  LogSinkScope logScope_{&log_};
};

}  // namespace Toveld
