// Checks the message catalogue's source table against what the raisers of
// each code pass, and the generated "ErrorMsgs.dat" against the table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/ErrorMessagesFile.h"
#include "runtime/FSDirectory.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Checks the message catalogue in three forms against each other: the table compiled in from the
// .def list, the argument kinds noted for each code, and the generated binary file. The first test
// parses the conversions of each text and formats it with sample arguments. The fixture fills the
// template store from the table, and its tests compare finished messages. The last two tests read
// the generated file, first record by record and then through LoadErrorMessages. The store
// outlives a test, so the tests that fill it clear it before and after.
struct Text {
  int code;
  std::string_view text;
};

// The .def list is included with the macro expanding to one initializer per entry, so the array
// keeps the order of the list. The tests use the position as the code, which the first test checks
// entry by entry.
constexpr Text kTexts[] = {
#define TOVELD_ERROR_MESSAGE(code, name, text) {code, text},
#include "runtime/ErrorMessages.def"
#undef TOVELD_ERROR_MESSAGE
};

// What the raisers of each code pass, in order: w a wide string, n an 8-bit
// string, i a 32-bit number, q a 64-bit number. Codes nobody raises take
// nothing. Code 12 of a compound file passes its finished text, one string.
constexpr std::string_view kArguments[] = {
    /* 0 */ "w",   /* 1 */ "w",   /* 2 */ "w",   /* 3 */ "",    /* 4 */ "",
    /* 5 */ "",    /* 6 */ "w",   /* 7 */ "w",   /* 8 */ "",    /* 9 */ "",
    /* 10 */ "wi", /* 11 */ "",   /* 12 */ "w",  /* 13 */ "iqw", /* 14 */ "iqw",
    /* 15 */ "w",  /* 16 */ "w",  /* 17 */ "w",  /* 18 */ "w",  /* 19 */ "w",
    /* 20 */ "w",  /* 21 */ "w",  /* 22 */ "w",  /* 23 */ "",   /* 24 */ "ww",
    /* 25 */ "ww", /* 26 */ "iii", /* 27 */ "w", /* 28 */ "w",  /* 29 */ "",
    /* 30 */ "ni", /* 31 */ "",   /* 32 */ "",   /* 33 */ "",   /* 34 */ "i",
    /* 35 */ "",   /* 36 */ "i",  /* 37 */ "",   /* 38 */ "i",  /* 39 */ "",
    /* 40 */ "i",  /* 41 */ "w",  /* 42 */ "w",  /* 43 */ "w",  /* 44 */ "w",
    /* 45 */ "w",  /* 46 */ "wi", /* 47 */ "w",  /* 48 */ "w",  /* 49 */ "",
    /* 50 */ "i",  /* 51 */ "wi", /* 52 */ "wi", /* 53 */ "wi", /* 54 */ "",
    /* 55 */ "",   /* 56 */ "w",  /* 57 */ "ii", /* 58 */ "ii",
    /* 59 */ "qq", /* 60 */ "ii",
    /* 61 */ "i",  /* 62 */ "i",  /* 63 */ "wii", /* 64 */ "w",
    /* 65 */ "ii", /* 66 */ "w",  /* 67 */ "wi", /* 68 */ "w",  /* 69 */ "",
    /* 70 */ "w",  /* 71 */ "",   /* 72 */ "",   /* 73 */ "wn", /* 74 */ "w", /* 75 */ "w",
    /* 76 */ "ii", /* 77 */ "",   /* 78 */ "",   /* 79 */ "",   /* 80 */ "ii",
    /* 81 */ "i",  /* 82 */ "ww",  /* 83 */ "iw", /* 84 */ "nn", /* 85 */ "w",
    /* 86 */ "w",  /* 87 */ "wi", /* 88 */ "w",  /* 89 */ "ww", /* 90 */ "w",
    /* 91 */ "wiii", /* 92 */ "iw",  /* 93 */ "ii", /* 94 */ "nn",
};

// The argument kinds a wide template's conversions consume, in order; '?'
// for a conversion outside the catalogue's set.
std::string ConversionKinds(std::string_view t) {
  // Scans for '%', then reads flags, width and precision, a length prefix and the conversion
  // letter, and adds one kind per conversion. "Error reading %u bytes at offset %I64u of the file
  // %ls" gives "iqw".
  std::string kinds;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '%') continue;
    // The increment steps past the first '%'. If a second one follows, the pair is a literal
    // percent sign and takes no argument.
    if (++i < t.size() && t[i] == '%') continue;
    while (i < t.size() && std::string_view("-+ #0123456789.").find(t[i]) != std::string_view::npos) ++i;
    std::string_view length;
    // Longer prefixes must be tried before their own beginnings. With "h" ahead of "hh", "%hhd"
    // would leave an 'h' where the conversion letter is expected.
    for (std::string_view m : {"I64", "ll", "hh", "h", "l"}) {
      if (t.substr(i, m.size()) == m) {
        length = m;
        i += m.size();
        break;
      }
    }
    // A text that ends inside a conversion yields '\0' here, which matches no letter below and so
    // ends up as '?'.
    const char c = i < t.size() ? t[i] : '\0';
    // In a wide template both "%s" and "%ls" take a wide string.
    if (c == 's' && length != "h" && length != "hh") {
      kinds += 'w';
    } else if ((c == 's' && length == "h") || (c == 'S' && length != "l")) {
      // "%hs" and "%S" take an 8-bit string. "%hhs" and "%lS" match neither branch and fall
      // through to '?'.
      kinds += 'n';
    } else if (std::string_view("diuxX").find(c) != std::string_view::npos && c != '\0') {
      // Only "I64" and "ll" mark a 64-bit argument. A number with any other prefix, "%ld"
      // included, counts as 32-bit.
      kinds += (length == "I64" || length == "ll") ? 'q' : 'i';
    } else {
      kinds += '?';
    }
  }
  return kinds;
}

// Compares the kinds parsed from each text with the kinds its raisers pass, then formats the text
// with sample values of those kinds. The parse catches a wrong conversion, the formatting a
// disagreement between this parser and the real formatter.
TEST(ErrorMessagesTest, EveryCodeHasATextWhoseConversionsTakeItsArguments) {
  // The loop indexes both arrays with the same code, so unequal sizes must stop the test before
  // one is read past its end.
  ASSERT_EQ(std::size(kTexts), std::size(kArguments));
  for (size_t code = 0; code < std::size(kTexts); ++code) {
    SCOPED_TRACE(code);
    // An entry out of order or a gap in the numbering would pair a text with the arguments of
    // another code.
    EXPECT_EQ(kTexts[code].code, static_cast<int>(code));
    EXPECT_FALSE(kTexts[code].text.empty());
    EXPECT_EQ(ConversionKinds(kTexts[code].text), kArguments[code]);

    // Formatted with such arguments, every argument shows and nothing is
    // refused by the formatter ('?').
    std::vector<WString> wide;
    std::vector<std::string> narrow;
    std::vector<FormatArg> args;
    std::vector<std::string> shown;
    // The arguments are built from strings stored in these vectors. Reserving keeps the strings in
    // place while more are pushed, so an argument that refers to its string stays valid. Eight is
    // enough: the longest entry, "wiii", has four arguments.
    wide.reserve(8);
    narrow.reserve(8);
    for (size_t a = 0; a < kArguments[code].size(); ++a) {
      switch (kArguments[code][a]) {
        case 'w':
          // The accented letter checks that text beyond ASCII survives, and the position makes
          // each string differ, so swapped arguments are noticed.
          wide.push_back(u"wide\u00e9" + WidenLatin1(std::to_string(a)));
          args.emplace_back(wide.back());
          shown.push_back(ToUtf8String(wide.back()));
          break;
        case 'n':
          narrow.push_back("narrow" + std::to_string(a));
          args.emplace_back(narrow.back());
          shown.push_back(narrow.back());
          break;
        case 'i':
          // The position is added here too: the three numbers of code 26 are 1234567, 1234568 and
          // 1234569.
          args.emplace_back(int32_t{1234567 + static_cast<int32_t>(a)});
          shown.push_back(std::to_string(1234567 + a));
          break;
        case 'q':
          // The value does not fit in 32 bits, so a formatter that read only half of it would
          // print another number.
          args.emplace_back(uint64_t{9876543210123});
          shown.push_back("9876543210123");
          break;
      }
    }
    const std::string message =
        ToUtf8String(FormatV(UTF8ToWide(std::string(kTexts[code].text)), FormatArgs(args.data(), args.size())));
    // This also means that no text of the catalogue may contain a question mark of its own.
    EXPECT_EQ(message.find('?'), std::string::npos) << message;
    size_t at = 0;
    for (const std::string& s : shown) {
      // Each search starts at the previous hit, so the values must appear in the order in which
      // they are passed. A later argument shown before an earlier one is reported as lacking.
      at = message.find(s, at);
      EXPECT_NE(at, std::string::npos) << message << " lacks " << s;
    }
  }
}

// Fills the template store straight from the compiled table, so these tests check the wording
// without needing the generated file.
class CatalogueFromTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearErrorTemplatesForTesting();
    InsertBuiltInErrorTemplates();
    // The store is keyed by the code plus 2, so the text of code 13 goes in at 15.
    for (const Text& t : kTexts) InsertErrorTemplate(t.code + 2, UTF8ToWide(std::string(t.text)));
  }
  void TearDown() override { ClearErrorTemplatesForTesting(); }
};

TEST_F(CatalogueFromTable, MessagesOfTypicalRaisers) {
  // The arguments follow the order of the conversions: size, offset, file name. The offset, 2 to
  // the power of 40, needs the 64-bit conversion to print in full.
  EXPECT_EQ(ServerRuntimeError(13, uint32_t{4096}, uint64_t{1} << 40, u"/c/en1.frq").message,
            u"Error reading 4096 bytes at offset 1099511627776 of the file /c/en1.frq");
  EXPECT_EQ(ServerRuntimeError(30, std::string("example.org"), 8080).message, u"Cannot connect to example.org port 8080");
  EXPECT_EQ(ServerRuntimeError(8).message, u"The query has a syntax error");
  EXPECT_EQ(ServerRuntimeError(57, 129, 128).message,
            u"The collection has 129 sortable attributes; a segment holds at most 128");
  EXPECT_EQ(ServerRuntimeError(60, 1001, 1000).message, u"The query expands to 1001 words; a search takes at most 1000");
  EXPECT_EQ(ServerRuntimeError(93, 100001, 1000).message,
            u"The query has 100001 operands, each occurrence of a word counting as one; a search takes at most 1000");
  EXPECT_EQ(ServerRuntimeError(63, u"colour", 128, 32).message,
            u"The dimension selection cannot use dimension colour: a selection names at most 128 values of each of "
            u"dimensions 1 to 32");
  EXPECT_EQ(ServerRuntimeError(64, u"../x").message,
            u"The collection name \"../x\" is empty, \".\" or \"..\", or holds a separator, a control character or an "
            u"unpaired surrogate");
  EXPECT_EQ(ServerRuntimeError(65, 3, 0).message,
            u"The crawl schedule type 3 with parameter 0 cannot run: the type is 0 to 3, and a schedule every N "
            u"minutes needs N of at least 1");
  EXPECT_EQ(ServerRuntimeError(66, u"a/b").message,
            u"The crawler name \"a/b\" is empty, \".\" or \"..\", or holds a separator, a control character or an "
            u"unpaired surrogate");
  EXPECT_EQ(ServerRuntimeError(67, u"/c/other/", 2).message,
            u"The collection in /c/other/ has 2 partitions; only a collection with one partition can be merged into "
            u"another");
  EXPECT_EQ(ServerRuntimeError(68, u"web.crawler").message,
            u"The file web.crawler could not be replaced by its new content");
  EXPECT_EQ(ServerRuntimeError(69).message, u"The collection object has been released");
  EXPECT_EQ(ServerRuntimeError(70, u"far").message,
            u"The remote collection far cannot be added: this server does not host collections of other servers");
  EXPECT_EQ(ServerRuntimeError(71).message, u"Query object cannot be null");
  EXPECT_EQ(ServerRuntimeError(72).message, u"The partition ids cannot be null");
  // The name is a wide string and the key path an 8-bit one, matching the kinds "wn" of code 73.
  EXPECT_EQ(ServerRuntimeError(73, u"web", "/srv/DataProtection.key").message,
            u"The secret of web cannot be stored: the data protection key /srv/DataProtection.key cannot be read or "
            u"created");
  EXPECT_EQ(ServerRuntimeError(74, u"web").message, u"The secret of web cannot be stored: it could not be encrypted");
  EXPECT_EQ(ServerRuntimeError(75, u"docs/").message, u"The root directory docs/ is not an absolute path");
  EXPECT_EQ(ServerRuntimeError(76, 1, 56).message,
            u"The remote request names no known operation: object kind 1, code 56");
  EXPECT_EQ(ServerRuntimeError(77).message, u"The server is stopping; the request was not carried out");
  EXPECT_EQ(ServerRuntimeError(78).message, u"The crawler object is not bound to a crawler of the server");
  EXPECT_EQ(ServerRuntimeError(79).message, u"The crawler of this Java crawler object no longer exists");
  EXPECT_EQ(ServerRuntimeError(80, 5, 2).message, u"Field index 5 is outside the document's 2 fields");
  EXPECT_EQ(ServerRuntimeError(81, 2).message, u"Parameter value 2 is not a String");
  EXPECT_EQ(ServerRuntimeError(82, u"partition folder", u"../part").message,
            u"The partition folder ../part is not an absolute path");
  EXPECT_EQ(ServerRuntimeError(83, 8, u"no Java VM runs").message, u"The search filter 8 cannot be used: no Java VM runs");
  EXPECT_EQ(ServerRuntimeError(84, std::string("https://example.org/"), std::string("https")).message,
            u"The root URL https://example.org/ cannot be crawled: its scheme is https, and the web crawler fetches "
            u"only http:// pages");
  EXPECT_EQ(ServerRuntimeError(85, u"Old").message, u"The collection Old has been deleted");
  EXPECT_EQ(ServerRuntimeError(87, u"agent name", 13).message, u"The agent name holds a control character (code 13)");
  EXPECT_EQ(ServerRuntimeError(91, u"schedule hour", 24, 0, 23).message,
            u"The schedule hour 24 is outside its range, 0 to 23");
  EXPECT_EQ(ServerRuntimeError(94, std::string("//host/"), std::string("it names no host")).message,
            u"The root URL //host/ cannot be crawled: it names no host");
  // The highest code is 94; the next has no text.
  EXPECT_EQ(ServerRuntimeError(95).message, u"An Unknown error occured (id=95)");
}

// A compound file lacking a sub-file formats its own text first and passes
// the result, so no literal "%ls" reaches the message.
TEST_F(CatalogueFromTable, MissingCompoundSubFileShowsBothNames) {
  // The template of code 12 has one "%ls", so both names must already be merged into a single
  // string before it is raised.
  const WString detail = FormatWide(u"Error opening file:  %ls from compound file %ls", u"en3.frq", u"en3.cfs");
  const ServerRuntimeError e(12, detail);
  EXPECT_EQ(e.message, u"File not found: Error opening file:  en3.frq from compound file en3.cfs");
  // An ordinary missing file uses the same template with just its name.
  EXPECT_EQ(ServerRuntimeError(12, u"segments").message, u"File not found: segments");

  // The compound-file reader itself.
  Ref<Directory> dir = MakeRef<RAMDirectory>();
  // Closing the new compound file without adding anything leaves a readable one with no sub-files,
  // so the lookup of "en3.frq" must miss.
  dir->CreateCompoundFile(u"en3.cfs")->Close();
  try {
    dir->OpenCompoundFile(u"en3.cfs")->OpenFile(u"en3.frq");
    // Reached only if nothing was thrown. The handler below needs the exception object to check
    // both its code and its text.
    ADD_FAILURE() << "no error";
  } catch (const ServerRuntimeError& error) {
    EXPECT_EQ(error.code, 12);
    EXPECT_EQ(error.message, u"File not found: Error opening file:  en3.frq from compound file en3.cfs");
  }
}

// VInt of the stream format: 7 bits per byte, low group first.
uint32_t ReadVInt(const std::string& bytes, size_t& at) {
  // Advances `at` past the bytes it reads, so successive calls walk through the file. The high bit
  // of a byte means that another follows: the bytes AC 02 give 0x2C plus 2 shifted left by 7, or
  // 44 + 256 = 300.
  uint32_t value = 0;
  for (int shift = 0; at < bytes.size(); shift += 7) {
    const unsigned char b = static_cast<unsigned char>(bytes[at++]);
    value |= static_cast<uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  return value;
}

// Walks the generated file record by record: each is a length followed by that many bytes of text,
// in code order and without the code itself. The order is therefore all that ties a text to its
// code.
TEST(GeneratedCatalogueTest, FileHoldsTheTableAndEndsWithAnEmptyRecord) {
  const std::string bytes = ReadWholeFile(std::string(TOVELD_BIN_DIR) + "/ErrorMsgs.dat");
  ASSERT_FALSE(bytes.empty());
  size_t at = 0;
  for (const Text& t : kTexts) {
    const uint32_t length = ReadVInt(bytes, at);
    // A wrong length would put every later record at the wrong offset, so the test stops at the
    // first one. The length counts UTF-8 bytes, not characters.
    ASSERT_EQ(length, t.text.size()) << t.code;
    EXPECT_EQ(bytes.substr(at, length), t.text);
    at += length;
  }
  // A zero length can mark the end because no text in the table is empty, which the first test
  // checks.
  EXPECT_EQ(ReadVInt(bytes, at), 0u);
  // Nothing may follow the closing record.
  EXPECT_EQ(at, bytes.size());
}

TEST(GeneratedCatalogueTest, LoadsIntoTheCatalogue) {
  ScopedServerTree server;
  // Without this, templates left in the store could pass for ones read from the file.
  ClearErrorTemplatesForTesting();
  Ref<Directory> bin = MakeFSDirectory(UTF8ToWide(std::string(TOVELD_BIN_DIR)), false);
  LoadErrorMessages(*bin);
  EXPECT_EQ(server.GeneralLogText(), "");  // no warning
  for (const Text& t : kTexts) {
    // This compares the widened text, so it also covers the conversion from UTF-8 that the byte
    // comparison above does not.
    const WString* loaded = FindErrorTemplate(t.code + 2);
    ASSERT_NE(loaded, nullptr) << t.code;
    EXPECT_EQ(*loaded, UTF8ToWide(std::string(t.text))) << t.code;
  }
  // The table's size is one more than its highest code, so this looks up the first code without a
  // text, 95, at 97.
  EXPECT_EQ(FindErrorTemplate(std::size(kTexts) + 2), nullptr);
  // The loaded templates must also format. The offset 5000000000 is above the 32-bit limit of
  // 4294967295.
  EXPECT_EQ(ServerRuntimeError(14, uint32_t{512}, uint64_t{5000000000}, u"/c/en2.prx").message,
            u"Error writing 512 bytes at offset 5000000000 of the file /c/en2.prx");
  EXPECT_EQ(ServerRuntimeError(1, u"News").message, u"There is no collection named News");
  ClearErrorTemplatesForTesting();
}

}  // namespace
}  // namespace Toveld
