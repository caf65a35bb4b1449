/*
 * Checks what the registry makes of parsers.xml: which entries it accepts, what it logs for them
 * and which parser a later request finds. A test writes a file, loads it, and looks at two logs:
 * the general log for the registration and log_ for the messages of the parses. Requests go
 * through ParseBuffer, or through ParseDocument2 with a RecordingSink. An unreadable file leaves
 * nothing registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

class ParsersFileTest : public ParserHostFixture {
 protected:
  CountingPlugin plugin_;
};

// Records what a ParseDocument2 hands its sink.
class RecordingSink : public IAddDocument {
 public:
  void DocumentParsed(IDocument* document) override {
    // The count tells a sink that was never called from one that was handed null: the latter gives
    // "(none)".
    ++calls;
    text = TextAndRelease(document);
  }
  int calls = 0;
  std::string text;
};

TEST_F(ParsersFileTest, MimeMapsAsTheFileWritesThem) {
  LinkPlugin("libCounting.so", COUNTING_PARSER_PATH);
  // A MimeMap inside Group counts like one at the top. No plug-in is linked for Missing.dll, so
  // text/a parses only if its first entry wins. CoumpoundDocument="false" still registers as
  // compund_document=true, while entries without the attribute get false.
  LoadParsersXml(R"(
    <Group>
      <MimeMap MimeType="text/a" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>
    </Group>
    <MimeMap MimeType="text/a" DLLName="Missing.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="Text/Upper" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/compound" DLLName="Counting.dll" FactoryName="CountingParserFactory" CoumpoundDocument="false"/>
    <MimeMap MimeType="text/nofactory" DLLName="Counting.dll"/>
    <ExtensionMap Ext="a" MimeType="text/a"/>)");
  const std::string file = WriteFile("doc.a", "file");

  // The log keeps the type's spelling from the file; GetMimeTypes below gives it in lower case,
  // sorted, once per type and without the entry that lacks a factory.
  for (const std::string line : {
           "Registered: Type=text/a, DLLName=Counting.dll, factory_name=CountingParserFactory compund_document=false",
           "Registered: Type=text/a, DLLName=Missing.dll, factory_name=CountingParserFactory compund_document=false",
           "Registered: Type=Text/Upper, DLLName=Counting.dll, factory_name=CountingParserFactory "
           "compund_document=false",
           "Registered: Type=text/compound, DLLName=Counting.dll, factory_name=CountingParserFactory "
           "compund_document=true",
           "Error processing MimeType: Type=text/nofactory, DLLName=Counting.dll, factory_name=(Unknown)",
       }) {
    EXPECT_TRUE(GeneralLogHas(line)) << line;
  }
  std::vector<WString> mimeTypes;
  parser().GetMimeTypes(mimeTypes);
  EXPECT_EQ(mimeTypes, (std::vector<WString>{u"text/a", u"text/compound", u"text/upper"}));

  const WString path = WidenLatin1(file);
  // Requested types are not lower-cased, so "Text/Upper" misses the stored "text/upper".
  // ParseBuffer finds text/a in spite of "; charset=x", whereas ParseDocument2 finds no parser for
  // the same string and leaves the sink uncalled.
  const struct {
    const char* operation;
    const char16_t* mimeType;
    std::string text;     // of the document; "(none)" for no document
    std::string message;  // the level-2 line; empty for none
  } cases[] = {
      // The first MimeMap of a type is used (the second names no library).
      {"buffer", u"text/a", "buffer", ""},
      {"buffer", u"text/upper", "buffer", ""},
      {"buffer", u"Text/Upper", "(none)", "Can't find parser for mime type Text/Upper"},
      {"buffer", u"text/compound", "(none)", "Can't parse mime type text/compound using this version of ParseDocument"},
      {"buffer", u"text/nofactory", "(none)", "Can't find parser for mime type text/nofactory"},
      {"buffer", u"text/a; charset=x", "buffer", ""},
      {"file2", u"text/a", "file", ""},
      {"file2", u"text/a; charset=x", "(no call)",
       "No parser found for mime type text/a; charset=x (document " + file + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.text);
    // Lines are counted per case, so a message of an earlier case can't satisfy a later one.
    const size_t linesBefore = log_.Lines().size();
    std::string text;
    if (std::string(c.operation) == "buffer") {
      text = TextAndRelease(parser().ParseBuffer(0, c.mimeType, "buffer", 6, 0));
    } else {
      RecordingSink sink;
      parser().ParseDocument2(0, c.mimeType, path, 0, nullptr, &sink);
      text = sink.calls == 0 ? "(no call)" : sink.text;
      EXPECT_LE(sink.calls, 1);
    }
    EXPECT_EQ(text, c.text);
    const auto lines = log_.Lines();
    if (c.message.empty()) {
      EXPECT_EQ(lines.size(), linesBefore);
    } else {
      // ASSERT, since back() needs at least one line.
      ASSERT_EQ(lines.size(), linesBefore + 1);
      EXPECT_EQ(lines.back().level, 2);
      EXPECT_EQ(lines.back().text, c.message);
    }
  }
  EXPECT_FALSE(GeneralLogHas("No MimeMap found in Document types."));
  EXPECT_FALSE(GeneralLogHas("No ExtensionMap found in Document types."));
}

TEST_F(ParsersFileTest, MissingMapsAndAttributesAreLogged) {
  // Each ExtensionMap lacks one attribute; the log shows the absent one as (Unknown).
  LoadParsersXml(R"(<ExtensionMap MimeType="text/a"/><ExtensionMap Ext="b"/>)");
  EXPECT_TRUE(GeneralLogHas("No MimeMap found in Document types."));
  EXPECT_TRUE(GeneralLogHas("Error processing ExtensionMap: ext=(Unknown), mime=text/a"));
  EXPECT_TRUE(GeneralLogHas("Error processing ExtensionMap: ext=b, mime=(Unknown)"));

  LoadParsersXml("");
  EXPECT_TRUE(GeneralLogHas("No ExtensionMap found in Document types."));
  std::vector<std::pair<WString, WString>> mapping;
  parser().GetExtensionMimeTypeMapping(mapping);
  EXPECT_TRUE(mapping.empty());
}

// A file that is no XML, or none at all, leaves the registry empty and is
// logged; parses then find no parser.
TEST_F(ParsersFileTest, UnreadableFileLeavesTheRegistryEmpty) {
  // Written directly, since LoadParsersXml would wrap the text in a root element of its own.
  WriteWholeFile(server_.BinDir() + "parsers.xml", "<Parsers><MimeMap");
  parser().LoadParsers();
  // Searched for without a line end, because the line goes on with the text of the parse error.
  EXPECT_NE(GeneralLog().find("Error parsing 'parsers.xml' message: "), std::string::npos);
  std::vector<WString> mimeTypes;
  parser().GetMimeTypes(mimeTypes);
  EXPECT_TRUE(mimeTypes.empty());
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/a", "x", 1, 0)), "(none)");
  EXPECT_TRUE(log_.Has(2, "Can't find parser for mime type text/a"));
}

}  // namespace
}  // namespace Toveld
