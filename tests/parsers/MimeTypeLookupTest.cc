/*
 * Checks how a file's path leads to a MIME type and how libraries are unloaded by name. Each test
 * has the fixture write a parsers.xml and load it into the shared registry, then queries that
 * registry through parser(). The extension tests stop at the lookup and parse nothing. The unload
 * test links two names to one plug-in and follows its loads and unloads through the counters in
 * plugin_.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/Utf8.h"
#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

class MimeTypeLookupTest : public ParserHostFixture {
 protected:
  CountingPlugin plugin_;
};

TEST_F(MimeTypeLookupTest, FileExtensions) {
  LoadParsersXml(R"(
    <ExtensionMap Ext="txt" MimeType="text/old"/>
    <ExtensionMap Ext="TXT" MimeType="Text/Plain"/>
    <ExtensionMap Ext="htm" MimeType="text/html"/>)");
  EXPECT_TRUE(GeneralLogHas("Associated '.TXT' with 'Text/Plain'."));
  std::vector<std::pair<WString, WString>> mapping;
  parser().GetExtensionMimeTypeMapping(mapping);
  // Lower-cased; a later map of an extension replaces an earlier one.
  EXPECT_EQ(mapping, (std::vector<std::pair<WString, WString>>{{u"htm", u"text/html"}, {u"txt", u"text/plain"}}));

  // The extension is what follows the last dot of the file name, so "page.old.htm" gives "htm",
  // and it is matched without regard to case. Both '/' and '\' end a folder's name; otherwise
  // "/data.txt/readme" would yield "txt/readme". Unmapped, missing and empty extensions share one
  // fallback type.
  const struct {
    const char16_t* path;
    const char16_t* mimeType;
  } cases[] = {
      {u"/data/a.txt", u"text/plain"},
      {u"/data/REPORT.TXT", u"text/plain"},
      {u"/data/page.old.htm", u"text/html"},
      {u"/data.txt/readme", u"unkown/unkown"},
      {u"C:\\data.txt\\readme", u"unkown/unkown"},
      {u"/data/readme", u"unkown/unkown"},
      {u"/data/a.doc", u"unkown/unkown"},
      {u"/data/a.", u"unkown/unkown"},
  };
  for (const auto& c : cases) EXPECT_EQ(parser().GetMimeTypeForFile(c.path), c.mimeType) << ToUtf8String(c.path);
}

// Ext="" maps the files whose name has no extension (README, copyright),
// wherever their folder's name has a dot; a name with an extension of its
// own keeps it.
TEST_F(MimeTypeLookupTest, AnEmptyExtensionMapsTheFilesWithoutOne) {
  LoadParsersXml(R"(
    <ExtensionMap Ext="txt" MimeType="text/plain"/>
    <ExtensionMap Ext="" MimeType="Text/Plain"/>)");
  EXPECT_TRUE(GeneralLogHas("Associated files without an extension with 'Text/Plain'."));
  std::vector<std::pair<WString, WString>> mapping;
  parser().GetExtensionMimeTypeMapping(mapping);
  EXPECT_EQ(mapping, (std::vector<std::pair<WString, WString>>{{u"", u"text/plain"}, {u"txt", u"text/plain"}}));

  // A trailing dot leaves an empty extension, so "notes." takes the Ext="" map. In ".profile" the
  // leading dot does start an extension, "profile", which is unmapped and gets the fallback type.
  const struct {
    const char16_t* path;
    const char16_t* mimeType;
  } cases[] = {
      {u"/usr/share/doc/adduser/copyright", u"text/plain"},
      {u"/usr/share/doc/python3.11/README", u"text/plain"},
      {u"/data.d/changelog", u"text/plain"},
      {u"/data/notes.", u"text/plain"},
      {u"/usr/share/doc/adduser/changelog.gz", u"unkown/unkown"},
      {u"/data/.profile", u"unkown/unkown"},
      {u"/data/a.TXT", u"text/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(parser().GetMimeTypeForFile(c.path), c.mimeType) << ToUtf8String(c.path);
}

// A DLL name to unload is lower-cased and compared with the names as
// parsers.xml writes them.
TEST_F(MimeTypeLookupTest, UnloadParserMatchesNamesWrittenInLowerCase) {
  LinkPlugin("libCounting.so", COUNTING_PARSER_PATH);
  LinkPlugin("liblower.so", COUNTING_PARSER_PATH);
  LoadParsersXml(R"(
    <MimeMap MimeType="text/a" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/b" DLLName="lower.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/c" DLLName="lower.dll" FactoryName="CountingParserFactory"/>)");
  CountingParserCounts& counts = plugin_.counts();
  for (const char16_t* mimeType : {u"text/a", u"text/b", u"text/c"}) {
    EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, mimeType, "x", 1, 0)), "x");
  }
  // One load per MIME type, though text/b and text/c name the same DLL.
  EXPECT_EQ(counts.initialize, 3);

  // Both arguments become "counting.dll", which differs from the "Counting.dll" of the file, so
  // text/a keeps its library.
  parser().UnloadParser(u"Counting.dll");
  parser().UnloadParser(u"counting.dll");
  EXPECT_EQ(counts.unload, 0);

  // "lower.dll" matches the entries of text/b and text/c, hence two unloads.
  parser().UnloadParser(u"LOWER.DLL");
  EXPECT_EQ(counts.unload, 2);

  // The entries stay registered and load again.
  std::vector<WString> mimeTypes;
  parser().GetMimeTypes(mimeTypes);
  EXPECT_EQ(mimeTypes.size(), 3u);
  // Just text/b loads afresh: 3 + 1 = 4.
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/b", "again", 5, 0)), "again");
  EXPECT_EQ(counts.initialize, 4);
}

}  // namespace
}  // namespace Toveld
