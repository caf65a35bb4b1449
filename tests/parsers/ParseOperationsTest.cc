/*
 * Runs the host's parse operations against one plug-in whose three factories give a memory parser,
 * a file-only parser and a second-interface parser. The MIME type passed to an operation picks the
 * factory. Results are read from the returned or sunk document, from the plug-in's counters and
 * from the captured log. The counters show whether parsers were created, are still alive, or had
 * their library unloaded.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

class ParseOperationsTest : public ParserHostFixture {
 protected:
  void SetUp() override {
    LinkPlugin("libCounting.so", COUNTING_PARSER_PATH);
    LoadParsersXml(R"(
      <MimeMap MimeType="text/memory" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>
      <MimeMap MimeType="text/file" DLLName="Counting.dll" FactoryName="FileOnlyParserFactory"/>
      <MimeMap MimeType="text/second" DLLName="Counting.dll" FactoryName="SecondParserFactory" IDocumenParser2="1"/>
      <ExtensionMap Ext="mem" MimeType="text/memory"/>)");
  }

  // The folder must exist: is_empty throws on a missing path.
  bool TempDirIsEmpty() const { return std::filesystem::is_empty(TempDir()); }

  CountingPlugin plugin_;
};

// A control that offers no further interface and lets every parse run on. Its public destructor
// allows the tests to keep it on the stack.
class NullControl : public InterfaceImpl<IParserControl> {
 public:
  ~NullControl() override = default;
  void GetInterface(const InterfaceIdentifier&, void** object) override { *object = nullptr; }
  bool ShouldContinue() override { return true; }
};

// Records the document a sink receives and the thread it arrives on.
class ThreadRecordingSink : public IAddDocument {
 public:
  void DocumentParsed(IDocument* document) override {
    thread = std::this_thread::get_id();
    text = TextAndRelease(document);
  }
  std::thread::id thread;
  std::string text;
};

TEST_F(ParseOperationsTest, BufferOfAFileOnlyParserGoesThroughATemporaryFile) {
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/file", "buffered", 8, 0)), "buffered");
  const std::string used = plugin_.counts().lastFile;
  // rfind from position 0 is a prefix test. The plug-in records just the name; the file itself is
  // gone by now.
  EXPECT_EQ(used.rfind(TempDir(), 0), 0u) << used;
  EXPECT_TRUE(TempDirIsEmpty());

  // Also when the parser throws, and for an empty buffer.
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/file", "throw", 5, 0)), "(none)");
  EXPECT_TRUE(TempDirIsEmpty());
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/file", "", 0, 0)), "");
  EXPECT_TRUE(TempDirIsEmpty());
  EXPECT_EQ(plugin_.counts().liveParsers, 0);

  // Without a temporary folder there is no file, and so no document.
  std::filesystem::remove(TempDir());
  // The removal needs an empty folder, which the checks above established. TempDirIsEmpty can't be
  // used from here on.
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/file", "lost", 4, 0)), "(none)");
}

TEST_F(ParseOperationsTest, ParserFailuresGiveNoDocumentAndReleaseTheParser) {
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/memory", "throw", 5, 0)), "(none)");
  EXPECT_EQ(TextAndRelease(parser().ParseDocument(0, u"text/memory", u"/no/such/file", 0)), "(none)");
  // Two parsers were created, so both parses got past the lookup before they failed.
  EXPECT_EQ(plugin_.counts().factory, 2);
  EXPECT_EQ(plugin_.counts().liveParsers, 0);
}

TEST_F(ParseOperationsTest, TheDocumentGetsTheLanguageOfTheParse) {
  IDocument* document = parser().ParseBuffer(0, u"text/memory", "x", 1, 5);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetLanguage(), 5);
  document->Release();
  const std::string file = WriteFile("doc.mem", "by extension");
  // The extension "mem" leads to text/memory through the ExtensionMap of SetUp.
  document = parser().ParseDocumentByExtension(0, WidenLatin1(file), 3);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetLanguage(), 3);
  EXPECT_EQ(TextAndRelease(document), "by extension");
}

TEST_F(ParseOperationsTest, SinkReceivesTheDocumentOnTheParsingThread) {
  const WString path = WidenLatin1(WriteFile("doc.txt", "sunk"));
  for (const char16_t* mimeType : {u"text/memory", u"text/second"}) {
    // A new sink per type, so the second round can't pass on the first one's text. Its thread id
    // starts as that of no thread and would not match if the sink were never called.
    ThreadRecordingSink sink;
    NullControl control;
    std::thread::id parsing;
    // Joined at once, so the reads of parsing and sink below come after the thread's writes.
    std::thread([&] {
      parsing = std::this_thread::get_id();
      parser().ParseDocument2(0, mimeType, path, 0, &control, &sink);
    }).join();
    EXPECT_EQ(sink.thread, parsing);
    EXPECT_EQ(sink.text, "sunk");
  }
  EXPECT_TRUE(plugin_.counts().sawControl);
}

// An IDocumentParser2 has no IDocumentParser slots: the operations that
// would call them refuse it; the control forms use it.
TEST_F(ParseOperationsTest, SecondInterfaceParsersOnlyThroughTheControlForms) {
  const std::string file = WriteFile("doc.txt", "second");
  const WString path = WidenLatin1(file);
  EXPECT_EQ(TextAndRelease(parser().ParseDocument(0, u"text/second", path, 0)), "(none)");
  EXPECT_TRUE(log_.Has(2, "Can't parse mime type text/second form file " + file +
                              " using this version of ParseDocument"));
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/second", "x", 1, 0)), "(none)");
  EXPECT_TRUE(log_.Has(2, "Can't parse mime type text/second using this version of ParseDocument"));
  // Both operations refuse the type before a parser is created.
  EXPECT_EQ(plugin_.counts().factory, 0);

  NullControl control;
  EXPECT_EQ(TextAndRelease(parser().ParseBufferToDocument(0, u"text/second", "memory", 6, 0, &control)), "memory");
  EXPECT_TRUE(plugin_.counts().sawControl);
  // Other parsers parse the buffer as ParseBuffer does.
  EXPECT_EQ(TextAndRelease(parser().ParseBufferToDocument(0, u"text/memory", "plain", 5, 0, &control)), "plain");
}

// A library is released only when the last parse running in it ends.
TEST_F(ParseOperationsTest, UnloadWaitsForTheParsesRunningInTheLibrary) {
  CountingParserCounts& counts = plugin_.counts();
  // Loads the library beforehand, so the held parse starts in a loaded one and initialize stays at
  // 1.
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(0, u"text/memory", "load", 4, 0)), "load");
  // Set before the thread starts; otherwise the parse could finish before the reload.
  plugin_.HoldParses(true);
  std::string held;
  std::thread parse([&] { held = TextAndRelease(parser().ParseBuffer(0, u"text/memory", "held", 4, 0)); });
  while (counts.running == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // The reload must return while the parse is held, since this same thread lifts the hold
  // afterwards.
  parser().LoadParsers();
  EXPECT_EQ(counts.unload, 0);
  EXPECT_EQ(counts.liveParsers, 1);

  plugin_.HoldParses(false);
  parse.join();
  EXPECT_EQ(held, "held");
  EXPECT_EQ(counts.liveParsers, 0);
  // The unload has to be complete by the time the parse's thread ends, or this check would race
  // with it.
  EXPECT_EQ(counts.unload, 1);
  EXPECT_EQ(counts.initialize, 1);
}

}  // namespace
}  // namespace Toveld
