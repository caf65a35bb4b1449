/*
 * Tests the KeyView parser end to end: the host loads the Fennick library, which loads a KeyView
 * kit from the "filters" folder beside it. Script files tell the test kit what to recognise,
 * filter and report as summary, and the tests compare the document's text and attributes and the
 * exact lines of the general log. A parsed document reaches the test through a sink that owns it,
 * so the sink has to outlive each use of the document. Several tests also check that the temporary
 * folder is empty once a parse is over.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "runtime/Utf8.h"
#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

// Must equal the first MimeType in the XML of LoadWith.
constexpr char16_t kKeyViewMime[] = u"application/x-keyview";

// Keeps the document a file parse hands to its sink.
class KeepingSink : public IAddDocument {
 public:
  // Gives up the document that DocumentParsed stored. The sink holds one document only, so use a
  // new sink for each parse.
  ~KeepingSink() {
    if (document) document->Release();
  }
  void DocumentParsed(IDocument* parsed) override { document = parsed; }
  IDocument* document = nullptr;
};

// The KeyView parser of the Fennick library, loaded by the host under two
// MIME types, with the library that the test chooses as its KeyView kit.
class KeyViewFixture : public ParserHostFixture {
 protected:
  // `kitTarget`: the library linked as "filters/libkvfilter.so"; empty for
  // none.
  void LoadWith(const std::string& kitTarget) {
    LinkPlugin("libFennick.so", FENNICK_PATH);
    if (!kitTarget.empty()) {
      // The subfolder has to exist before a link can be made in it.
      std::filesystem::create_directories(ParsersDir() + "filters");
      LinkPlugin("filters/libkvfilter.so", kitTarget);
    }
    // Both types name the same library and factory; the second exists so that a test can make the
    // host load the library twice.
    LoadParsersXml(R"(
      <MimeMap MimeType="application/x-keyview" DLLName="Fennick.dll" FactoryName="KeyViewFilterFactory" IDocumenParser2="1"/>
      <MimeMap MimeType="application/x-keyview2" DLLName="Fennick.dll" FactoryName="KeyViewFilterFactory" IDocumenParser2="1"/>)");
  }

  // The document of the file; the sink keeps it.
  IDocument* Parse(const std::string& path, KeepingSink& sink, const char16_t* mime = kKeyViewMime) {
    parser().ParseDocument2(13, mime, WidenLatin1(path), 0, nullptr, &sink);
    return sink.document;
  }

  // How often the general log has `text` (which ends with its own line
  // feed, so that the log shows an empty line after it).
  size_t GeneralLogCount(const std::string& text) const {
    const std::string log = GeneralLog();
    size_t count = 0;
    // Moves on by one character after each hit, so the count is of every place where the text
    // begins.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
};

class KeyViewFilterTest : public KeyViewFixture {
 protected:
  void SetUp() override { LoadWith(KVFILTER_PATH); }

  std::string Script(const std::string& name, const std::string& directives) {
    return WriteFile(name, "KVFILTER SCRIPT\n" + directives);
  }

  static std::string Attribute(IDocument* document, const char16_t* name) {
    const WChar* value = nullptr;
    if (!document->GetAttribute(name, &value)) return "(none)";
    std::string text;
    AppendUtf8CodePoints(value, text);
    return text;
  }

  static std::string Text(IDocument* document) {
    std::string text;
    AppendUtf8CodePoints(document->GetText(), text);
    return text;
  }

  bool TempDirIsEmpty() const { return std::filesystem::is_empty(TempDir()); }
};

// The single byte E9 in b.txt is taken as Latin-1 and comes out as two UTF-8 bytes. From the HTML
// the title text stays, while style, script and comment contents go; "&#233;" and "&#x41;" are
// decoded to é and A. The "A" is a separate literal because it would otherwise extend the hex
// escape before it.
TEST_F(KeyViewFilterTest, TextAndHtmlAreFiltered) {
  const struct {
    std::string name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"a.txt", "plain \xC3\xA9t\xC3\xA9\n", "plain \xC3\xA9t\xC3\xA9\n"},
      {"b.txt", "caf\xE9", "caf\xC3\xA9"},
      {"c.htm",
       "<!DOCTYPE html><html><head><title>T</title><style>p{}</style></head>"
       "<body><p>One &amp; two</p><!-- gone --><script>x()</script>&#233;&#x41;</body></html>",
       "\nT\n\nOne & two\n\xC3\xA9" "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeepingSink sink;
    IDocument* document = Parse(WriteFile(c.name, c.bytes), sink);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Text(document), c.text);
  }
  EXPECT_TRUE(TempDirIsEmpty());
}

// The number after "fpAutoRecFile returned" is the format found, not the call's result: "autorec
// 0" with "format 12" logs 12. Filter code 8 is logged with its name, while 99 and -1 have none
// and share one fallback word. The messages are compared letter for letter, spelling included.
TEST_F(KeyViewFilterTest, PerFileFailuresAreLoggedVerbatim) {
  const std::string binary = WriteFile("image.bin", std::string("\x89PNG\0\x01", 6));
  const std::string noFormat = Script("noformat.kv", "format -1\n");
  const std::string noRecognition = Script("norec.kv", "autorec 0\nformat 12\n");
  const std::string unsupported = Script("unsupported.kv", "canfilter 7\n");
  const std::string locked = Script("locked.kv", "filter 8\ntext secret\n");
  const std::string odd = Script("odd.kv", "filter 99\n");
  const std::string negative = Script("negative.kv", "filter -1\n");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {binary, "Error: fpAutoRecFile returned 0 in " + binary + "\n"},
      {noFormat, "Error: fpAutoRecFile returned -1 in " + noFormat + "\n"},
      {noRecognition, "Error: fpAutoRecFile returned 12 in " + noRecognition + "\n"},
      {unsupported, "Error: " + unsupported + " can't be filtered. The format isn't supported.\n"},
      {locked, "Error filtering " + locked + ".  Filter error, value returned is 8 (KVERR_PasswordProtected)\n"},
      {odd, "Error filtering " + odd + ".  Filter error, value returned is 99 (Unknwon)\n"},
      {negative, "Error filtering " + negative + ".  Filter error, value returned is -1 (Unknwon)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    KeepingSink sink;
    // The sink starts at null, so this holds whether the parser hands over null or nothing at all.
    EXPECT_EQ(Parse(c.path, sink), nullptr);
    // Each message contains its own path, so lines of earlier cases do not count here.
    EXPECT_EQ(GeneralLogCount(c.message), 1u) << GeneralLog();
    // The filter's output file never outlives the parse.
    EXPECT_TRUE(TempDirIsEmpty());
  }
}

// With a failing summary the scripted author is not delivered, but the filtered text still makes a
// document.
TEST_F(KeyViewFilterTest, SummaryFailureKeepsTheText) {
  const std::string path = Script("nosummary.kv", "summary 6\ntext body\nelement 1 1 author Ann\n");
  KeepingSink sink;
  IDocument* document = Parse(path, sink);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(Text(document), "body");
  EXPECT_EQ(Attribute(document, u"author"), "(none)");
  EXPECT_EQ(GeneralLogCount("Error obtaining meta-data for information " + path + "\n"), 1u);
}

TEST_F(KeyViewFilterTest, SummaryElementsBecomeAttributes) {
  // 2001-09-09 01:46:40 UTC as a FILETIME.
  const int64_t fileTime = 126444736000000000;
  const time_t seconds = 1000000000;
  char expectedTime[64];
  // ctime_r gives local time, so the expected text follows the time zone of the machine that runs
  // the test.
  ASSERT_NE(::ctime_r(&seconds, expectedTime), nullptr);
  std::string timeText(expectedTime);
  // Drops the line feed with which ctime_r ends its text.
  timeText.pop_back();

  // The fields are a validity flag, a type, a name and the value. Types seen here are 1 text, 2
  // integer, 3 time, 5 boolean, 6 wide text and 7 floating point; type 4 yields no attribute. The
  // trailing numbers are positions, so an element inserted near the top would shift the ones after
  // it.
  const std::string path = Script("summary.kv",
                                  "text body\n"
                                  "element 1 1 Author Ann \\t Lee\n"            // 0
                                  "element 1 1 Subject The title\n"             // 1: the title
                                  "element 1 2 pages -42\n"                     // 2
                                  "element 1 5 shared 1\n"                      // 3
                                  "element 1 5 hidden 0\n"                      // 4
                                  "element 1 6 wide W\xC3\xAF" "de\n"           // 5
                                  "element 1 7 ratio 2.5\n"                     // 6
                                  "element 1 3 created " + std::to_string(fileTime) + "\n"  // 7
                                  "element 0 1 invalid skipped\n"               // 8
                                  "element 1 3 edittime 36000000000\n"          // 9: 60 x 600000000 ticks
                                  "element 1 4 unknown 1\n"                     // 10
                                  "element 1 1 - nameless\n");                  // 11
  KeepingSink sink;
  IDocument* document = Parse(path, sink);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(Text(document), "body");
  EXPECT_EQ(Attribute(document, u"author"), "Ann \t Lee");
  // The second element becomes the title and is not kept under its own name as well.
  EXPECT_EQ(Attribute(document, u"__title"), "The title");
  EXPECT_EQ(Attribute(document, u"subject"), "(none)");
  EXPECT_EQ(Attribute(document, u"pages"), "-42");
  EXPECT_EQ(Attribute(document, u"shared"), "true");
  EXPECT_EQ(Attribute(document, u"hidden"), "false");
  EXPECT_EQ(Attribute(document, u"wide"), "W\xC3\xAF" "de");
  // Floating-point values come out with six decimals.
  EXPECT_EQ(Attribute(document, u"ratio"), "2.500000");
  EXPECT_EQ(Attribute(document, u"created"), timeText);
  EXPECT_EQ(Attribute(document, u"invalid"), "(none)");
  // Same type as "created", but given as a length of time: 36000000000 ticks / 600000000 per
  // minute = 60.
  EXPECT_EQ(Attribute(document, u"edittime"), "60 Minutes");
  EXPECT_EQ(Attribute(document, u"unknown"), "(none)");
  EXPECT_TRUE(TempDirIsEmpty());
}

// This call returns the document directly instead of through a sink, so the test itself has to
// release it; TextAndRelease does so, after the attribute was read.
TEST_F(KeyViewFilterTest, BufferGoesThroughATemporaryFile) {
  const std::string script = "KVFILTER SCRIPT\ntext from memory\nelement 1 1 title Buffered\n";
  IDocument* document =
      parser().ParseBufferToDocument(13, kKeyViewMime, script.data(), static_cast<int>(script.size()), 0, nullptr);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(Attribute(document, u"title"), "Buffered");
  EXPECT_EQ(TextAndRelease(document), "from memory");
  EXPECT_TRUE(TempDirIsEmpty());
}

// The three kits fail at successive stages: no library to load, a library without the interface
// function, and one whose filter functions cannot be obtained. The bare fixture is used because
// each case links a kit of its own.
TEST_F(KeyViewFixture, SetUpFailuresAreLoggedOnceAndEveryParseIsNull) {
  const struct {
    std::string kit;
    std::string message;
  } cases[] = {
      {"", "Can't load kvfilter.!\n"},
      {COUNTING_PARSER_PATH, "Can't get KeyView interface function!\n"},
      {NO_REVISION_KVFILTER_PATH, "Can't get Filter interface functions!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Clears the links of the previous case, so that its kit cannot be found by this one.
    std::filesystem::remove_all(ParsersDir());
    std::filesystem::create_directories(ParsersDir());
    LoadWith(c.kit);
    const std::string path = WriteFile("a.txt", "text");
    // Two MIME types: two loads of the library, each initialised.
    for (const char16_t* mime : {u"application/x-keyview", u"application/x-keyview2", u"application/x-keyview"}) {
      KeepingSink sink;
      EXPECT_EQ(Parse(path, sink, mime), nullptr);
    }
    EXPECT_EQ(GeneralLogCount(c.message), 1u) << GeneralLog();
    // Drops the libraries loaded for this case, so that the next one loads Fennick again and meets
    // its own kit.
    parser().ResetForTesting();
  }
}

}  // namespace
}  // namespace Toveld
