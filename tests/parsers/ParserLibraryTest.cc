#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

class ParserLibraryTest : public ParserHostFixture {
 protected:
  CountingPlugin plugin_;
};

TEST_F(ParserLibraryTest, EachLoadIsInitialisedOnceAndUnloadedOnce) {
  LinkPlugin("libCounting.so", COUNTING_PARSER_PATH);
  LoadParsersXml(R"(
    <MimeMap MimeType="text/a" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/b" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>)");
  CountingParserCounts& counts = plugin_.counts();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // Each MIME type loads the library for itself, on its first parse only.
    EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/a", "one", 3, 0)), "one");
    EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/a", "two", 3, 0)), "two");
    EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/b", "three", 5, 0)), "three");
    EXPECT_EQ(counts.toveldInitialize, 2 * round);
    EXPECT_EQ(counts.initialize, 2 * round);
    EXPECT_EQ(counts.unload, 2 * (round - 1));
    // A reload releases both loads, each after its UnloadDLL.
    parser().LoadParsers();
    EXPECT_EQ(counts.unload, 2 * round);
  }
  EXPECT_EQ(counts.factory, 6);
  EXPECT_EQ(counts.liveParsers, 0);
}

// A library the host cannot use yields no document, is logged, and is
// tried again at the next parse.
TEST_F(ParserLibraryTest, RefusedLibrariesAreLoggedAndTriedAgain) {
  LinkPlugin("libNoInit.so", NO_INIT_PARSER_PATH);
  LinkPlugin("libCounting.so", COUNTING_PARSER_PATH);
  LoadParsersXml(R"(
    <MimeMap MimeType="text/noinit" DLLName="NoInit.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/nofactory" DLLName="Counting.dll" FactoryName="MissingFactory"/>
    <MimeMap MimeType="text/absent" DLLName="Absent.dll" FactoryName="CountingParserFactory"/>)");
  const std::string absentPath = ParsersDir() + "Absent.dll";
  const struct {
    const char16_t* mimeType;
    std::string logLine;
  } cases[] = {
      {u"text/noinit", "Can't find initialization method in Parser DLL NoInit.dll."},
      {u"text/nofactory", "Can't find parser factory MissingFactory in Parser DLL Counting.dll."},
      {u"text/absent", "Load of Parser DLL Absent.dll (" + absentPath + ") failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logLine);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, c.mimeType, "x", 1, 0)), "(none)");
      const std::string log = GeneralLog();
      size_t seen = 0;
      for (size_t at = log.find(c.logLine + "\n"); at != std::string::npos; at = log.find(c.logLine + "\n", at + 1)) {
        ++seen;
      }
      EXPECT_EQ(seen, static_cast<size_t>(attempt));
    }
  }
  // The library without its factory was initialised, so it got its
  // UnloadDLL before its release.
  EXPECT_EQ(plugin_.counts().initialize, 2);
  EXPECT_EQ(plugin_.counts().unload, 2);
  EXPECT_EQ(plugin_.counts().factory, 0);

  // Once the library exists, the next parse loads it.
  LinkPlugin("Absent.so", COUNTING_PARSER_PATH);
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/absent", "found", 5, 0)), "found");
}

// "X.dll" is found as written, as "X.so" and as "libX.so", in that order,
// also inside a sub-folder of the parsers folder.
TEST_F(ParserLibraryTest, LibraryNamesTryTheLinuxForms) {
  LinkPlugin("AsWritten.dll", COUNTING_PARSER_PATH);
  LinkPlugin("Plain.so", COUNTING_PARSER_PATH);
  LinkPlugin("libPrefixed.so", COUNTING_PARSER_PATH);
  std::filesystem::create_directories(ParsersDir() + "sub");
  LinkPlugin("sub/libNested.so", COUNTING_PARSER_PATH);
  LoadParsersXml(R"(
    <MimeMap MimeType="text/a" DLLName="AsWritten.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/b" DLLName="Plain.DLL" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/c" DLLName="Prefixed.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/d" DLLName="sub\Nested.dll" FactoryName="CountingParserFactory"/>)");
  for (const char16_t* mimeType : {u"text/a", u"text/b", u"text/c", u"text/d"}) {
    EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, mimeType, "ok", 2, 0)), "ok");
  }
  EXPECT_EQ(plugin_.counts().toveldInitialize, 4);
}

}  // namespace
}  // namespace Toveld
