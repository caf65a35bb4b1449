/*
 * Tests the IFilter parser end to end: the host loads the Fennick library, which in turn loads a
 * filter library linked beside it. Most tests write a small script file whose directives tell that
 * filter library which chunks, properties or error codes to produce, then check the document and
 * the log lines that result. IFilterParserTest links the working filter library in SetUp, while
 * tests on the bare IFilterFixture call LoadWith themselves to leave it out or put in another one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/Utf8.h"
#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

// Must equal the MimeType in the XML of LoadWith, by which the host picks the parser.
constexpr char16_t kMime[] = u"application/x-ifilter";

// The IFilter parser of the Fennick library, loaded by the host, with the
// filter library beside it (or not) under the name that the test chooses.
class IFilterFixture : public ParserHostFixture {
 protected:
  // `queryTarget`: the library linked as "libquery.so"; empty for none.
  void LoadWith(const std::string& queryTarget) {
    // The XML names "Fennick.dll" while the link is "libFennick.so"; the host maps the one to the
    // other.
    LinkPlugin("libFennick.so", FENNICK_PATH);
    if (!queryTarget.empty()) LinkPlugin("libquery.so", queryTarget);
    LoadParsersXml(R"(<MimeMap MimeType="application/x-ifilter" DLLName="Fennick.dll" FactoryName="IFilterParserFactory"/>)");
  }

  IDocument* Parse(const std::string& path) { return parser().ParseDocument(13, kMime, WidenLatin1(path), 0); }
};

class IFilterParserTest : public IFilterFixture {
 protected:
  void SetUp() override { LoadWith(QUERY_PATH); }

  // A script file for the filter library; its path.
  std::string Script(const std::string& name, const std::string& directives) {
    // The first line marks the file as a script; a file without it, such as plain.txt below, is
    // filtered as ordinary content.
    return WriteFile(name, "IFILTER SCRIPT\n" + directives);
  }

  // A parsed document: its text and attributes, as UTF-8.
  struct Parsed {
    bool made = false;
    std::string text;
    IDocument* document = nullptr;
    // Owns one reference to the document. A copy of this struct would release it a second time,
    // which is why ParseInto fills an object of the caller instead of returning one.
    ~Parsed() {
      if (document) document->Release();
    }
    // The attribute's value; "(none)" when the document lacks it.
    std::string Attribute(const char16_t* name) const {
      const WChar* value = nullptr;
      if (!document || !document->GetAttribute(name, &value)) return "(none)";
      std::string text;
      AppendUtf8CodePoints(value, text);
      return text;
    }
  };
  // Expects a fresh `parsed`: a document already in it would be overwritten without release, and
  // text is appended.
  void ParseInto(const std::string& path, Parsed& parsed) {
    parsed.document = Parse(path);
    parsed.made = parsed.document != nullptr;
    if (parsed.made) AppendUtf8CodePoints(parsed.document->GetText(), parsed.text);
  }
};

// Property 2 arrives twice, as "__title" and as "title"; 4 becomes "author" and 9
// "revisionnumber". Property 3 would be the subject, but its i4 type keeps it out.
TEST_F(IFilterParserTest, StorageSummaryGivesTitleAndProperties) {
  const std::string path = Script("report.doc",
                                  "storage\n"
                                  "text Body\n"
                                  "property 2 lpstr Quarterly \\u00e9\n"
                                  "property 4 lpstr Ann\n"
                                  "property 9 lpstr 7\n"
                                  "property 12 lpstr not kept\n"
                                  "property 3 i4 5\n");
  Parsed parsed;
  ParseInto(path, parsed);
  ASSERT_TRUE(parsed.made);
  EXPECT_EQ(parsed.text, "Body");
  EXPECT_EQ(parsed.Attribute(u"__title"), "Quarterly \xC3\xA9");
  EXPECT_EQ(parsed.Attribute(u"title"), "Quarterly \xC3\xA9");
  EXPECT_EQ(parsed.Attribute(u"author"), "Ann");
  EXPECT_EQ(parsed.Attribute(u"revisionnumber"), "7");
  // A property that is not 8-bit text is not read as one.
  EXPECT_EQ(parsed.Attribute(u"subject"), "(none)");
  // Level 3 carries this line for storages only; SummaryOnlyForStorages checks that it is absent
  // for other files.
  EXPECT_TRUE(log_.Has(3, path + " opened"));
}

// Value 2 is the title in any of the three string types, and a later i4 value does not displace
// it. Value 3 or a title of blanks alone leaves the path as the title.
TEST_F(IFilterParserTest, TitleFromValueChunksOrThePath) {
  const struct {
    std::string directives;
    std::string title;  // "" for the path
  } cases[] = {
      {"storage\ntext x\n", ""},
      {"value 2 lpstr Chunk \\u00e9\n", "Chunk \xC3\xA9"},
      {"value 2 lpwstr Wide\n", "Wide"},
      {"value 2 bstr Basic\n", "Basic"},
      {"value 2 lpstr First\nvalue 2 i4 3\n", "First"},
      {"value 3 lpstr Subject only\n", ""},
      {"value 2 lpstr  \\t \n", ""},
      // A storage's summary title wins over the chunk's.
      {"storage\nvalue 2 lpstr Chunk\nproperty 2 lpstr Summary\n", "Summary"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directives);
    // The counter gives each case its own file, so that a title equal to the path belongs to this
    // case alone.
    const std::string path = Script("t" + std::to_string(n++) + ".doc", c.directives);
    Parsed parsed;
    ParseInto(path, parsed);
    ASSERT_TRUE(parsed.made);
    EXPECT_EQ(parsed.Attribute(u"__title"), c.title.empty() ? path : c.title);
  }
}

// Carriage return and line feed each become U+2029, so "\r\n" gives two of them. U+2010 becomes a
// plain hyphen while U+2011 stays. The expected literal is split before "b" because that letter
// would otherwise be read as a further hex digit of the escape.
TEST_F(IFilterParserTest, TextChunksAreMapped) {
  const std::string longText(2500, 'w');
  const struct {
    std::string directives;
    std::string text;
  } cases[] = {
      {"text a\\r\\nb\n", "a\xE2\x80\xA9\xE2\x80\xA9" "b"},
      {"text well\\u2010known\\u2011\n", "well-known\xE2\x80\x91"},
      {"text one \ntext two\n", "one two"},
      // Longer than one read of the filter's text.
      {"text " + longText + "\n", longText},
      // Unavailable embeddings and links are passed over.
      {"text a\nchunk 0x80041707\nchunk 0x80041708\ntext b\n", "ab"},
      // A filter ending normally without text still gives a document.
      {"", ""},
      {"value 3 lpstr only a value\n", ""},
      // A failing filter keeps what it gave before.
      {"text before\nthrow\ntext after\n", "before"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Cut to 60 characters so that the case of 2500 letters does not flood a failure message.
    SCOPED_TRACE(c.directives.substr(0, 60));
    Parsed parsed;
    ParseInto(Script("m" + std::to_string(n++) + ".doc", c.directives), parsed);
    ASSERT_TRUE(parsed.made);
    EXPECT_EQ(parsed.text, c.text);
  }
  // Plain text is one text chunk.
  Parsed plain;
  ParseInto(WriteFile("plain.txt", "line\nnext"), plain);
  EXPECT_EQ(plain.text, "line\xE2\x80\xA9next");
}

// Contrast with TextChunksAreMapped: 0x80041707 and 0x80041708 are passed over, but 0x80041703
// discards even the text already read. A chunk result of 1 is also an error, although it is no
// failure code by its sign.
TEST_F(IFilterParserTest, FailuresGiveNoDocumentAndSayWhy) {
  const std::string unknown = Script("unknown.doc", "text a\nchunk 0x80041703\n");
  const std::string success = Script("success.doc", "chunk 1\n");
  const std::string init = Script("init.doc", "init 0x80004005\n");
  // The length is given because the bytes hold a zero; without it the string would end after
  // "PNG".
  const std::string binary = WriteFile("image.bin", std::string("\x89PNG\0\x01", 6));
  // Only the path is made; no file is written there.
  const std::string missing = server_.tree().Child("missing.doc");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {unknown, "Error parsing " + unknown + " return code=0x80041703"},
      {success, "Error parsing " + success + " return code=0x1"},
      {init, "Couldn't open " + init + " using IFilter (init failed 0x80004005)"},
      {binary, "Couldn't open " + binary + " using IFilter's"},
      {missing, "Couldn't open " + missing + " using IFilter's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Parse(c.path), nullptr);
    // Level 2 carries the per-file errors.
    EXPECT_TRUE(log_.Has(2, c.message));
  }
}

TEST_F(IFilterParserTest, SummaryOnlyForStorages) {
  // Not a storage: the filter comes through LoadIFilter, without summary.
  const std::string loose = Script("loose.doc", "property 2 lpstr Ignored\nproperty 4 lpstr Ann\ntext x\n");
  Parsed parsed;
  ParseInto(loose, parsed);
  ASSERT_TRUE(parsed.made);
  EXPECT_EQ(parsed.text, "x");
  EXPECT_EQ(parsed.Attribute(u"__title"), loose);
  EXPECT_EQ(parsed.Attribute(u"author"), "(none)");
  EXPECT_FALSE(log_.Has(3, loose + " opened"));

  // A storage whose summary set cannot be opened keeps its text.
  const std::string closed = Script("closed.doc", "storage\nsummary 0x80030002\nproperty 4 lpstr Ann\ntext y\n");
  Parsed summaryless;
  ParseInto(closed, summaryless);
  ASSERT_TRUE(summaryless.made);
  EXPECT_EQ(summaryless.text, "y");
  EXPECT_EQ(summaryless.Attribute(u"author"), "(none)");
  EXPECT_EQ(summaryless.Attribute(u"__title"), closed);
}

// Two parses, one load: the first and last place of the message must be the same. That also holds
// when the message is missing altogether, so the next check asks for its presence.
TEST_F(IFilterParserTest, LibraryLoadIsLoggedOnce) {
  for (const char* name : {"a.doc", "b.doc"}) {
    Parsed parsed;
    ParseInto(Script(name, "text a\n"), parsed);
  }
  const std::string log = GeneralLog();
  EXPECT_EQ(log.find("IFilter DLL loaded\n"), log.rfind("IFilter DLL loaded\n"));
  EXPECT_NE(log.find("IFilter DLL loaded\n"), std::string::npos);
  EXPECT_EQ(log.find("not found"), std::string::npos);
}

// The buffer needs its own script header, since it does not pass through Script. An empty
// temporary folder at the end shows that the file made for the filter was removed.
TEST_F(IFilterParserTest, BufferGoesThroughATemporaryFile) {
  const std::string script = "IFILTER SCRIPT\nstorage\ntext from memory\nproperty 2 lpstr Buffered\n";
  IDocument* document = parser().ParseBuffer(13, kMime, script.data(), static_cast<int>(script.size()), 0);
  ASSERT_NE(document, nullptr);
  const WChar* title = nullptr;
  ASSERT_TRUE(document->GetAttribute(u"title", &title));
  // Read before TextAndRelease, which gives up the document that owns the title.
  EXPECT_EQ(ToUtf8String(title), "Buffered");
  EXPECT_EQ(TextAndRelease(document), "from memory");
  EXPECT_TRUE(std::filesystem::is_empty(TempDir()));
}

// Uses the bare fixture, because SetUp of IFilterParserTest would already have linked the filter
// library.
TEST_F(IFilterFixture, WithoutTheLibraryEveryParseIsNullAndSilent) {
  LoadWith("");
  const std::string path = WriteFile("a.txt", "text");
  EXPECT_EQ(Parse(path), nullptr);
  // A second parse, to show below that the failed load is logged once and not per file.
  EXPECT_EQ(Parse(path), nullptr);
  EXPECT_TRUE(log_.Lines().empty());
  const std::string log = GeneralLog();
  const size_t line = log.find("IFilter DLL load faild (");
  ASSERT_NE(line, std::string::npos) << log;
  // The loader's own words, naming the last file it tried.
  EXPECT_NE(log.find("libquery.so", line), std::string::npos) << log;
  EXPECT_EQ(log.find("IFilter DLL load faild", line + 1), std::string::npos);
}

// The library loads but exports neither entry point, so each missing name is reported in the
// general log and the file itself gets no line.
TEST_F(IFilterFixture, ALibraryWithoutTheEntryPointsParsesNothing) {
  LoadWith(COUNTING_PARSER_PATH);
  EXPECT_EQ(Parse(WriteFile("a.txt", "text")), nullptr);
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_TRUE(GeneralLogHas("IFilter DLL loaded"));
  EXPECT_TRUE(GeneralLogHas("BindIFilterFromStorage not found"));
  EXPECT_TRUE(GeneralLogHas("LoadIFilter not found"));
}

}  // namespace
}  // namespace Toveld
