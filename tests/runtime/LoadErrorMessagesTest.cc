/*
 * Writes small message catalogues into the directory under test, loads them, and checks which
 * texts the errors then carry and whether the general log got the warning. The record at position
 * n is found under template key n + 2 and serves error id n, while key 0 holds the built-in text
 * for unknown ids. Loaded templates outlive a single test, so the fixture clears them before and
 * after each one.
 */
#include "runtime/ErrorMessagesFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

constexpr char kWarning[] = "Warning Error Messages File Not Found";

// One catalogue record: VInt length (7 bits a byte, low group first), text.
std::string Record(const std::string& text) {
  // A length up to 127 takes one byte. For 300 the loop emits 0xAC, the low seven bits with the
  // continuation bit set, and the last byte is 300 >> 7 = 2.
  std::string out;
  size_t n = text.size();
  while (n > 0x7F) {
    out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
  return out + text;
}

// Built from a count because a string made from the literal "\0" would be empty. A zero length
// marks the end of the catalogue.
const std::string kEnd(1, '\0');

class LoadErrorMessagesTest : public DirectoryFixture {
 protected:
  void SetUp() override {
    DirectoryFixture::SetUp();
    ClearErrorTemplatesForTesting();
  }
  void TearDown() override {
    ClearErrorTemplatesForTesting();
    DirectoryFixture::TearDown();
  }
  void WriteCatalogue(const std::string& bytes) {
    WriteAllBytes(*dir, u"ErrorMsgs.dat", Bytes(bytes.begin(), bytes.end()));
  }
  // Searches the whole log, so a warning left from an earlier load would count too.
  bool Warned() const { return server.GeneralLogText().find(kWarning) != std::string::npos; }

  ScopedServerTree server;
};

TEST_P(LoadErrorMessagesTest, OneRecordThenTheEnd) {
  // The record behind the end mark must stay unread, which the null template for key 3 confirms
  // below.
  WriteCatalogue(Record("Missing %ls") + kEnd + Record("after the end"));
  LoadErrorMessages(*dir);
  EXPECT_EQ(ServerRuntimeError(0, u"x.dat").message, u"Missing x.dat");
  EXPECT_EQ(ServerRuntimeError(1, u"x.dat").message, u"An Unknown error occured (id=1)");
  EXPECT_EQ(FindErrorTemplate(3), nullptr);
  EXPECT_EQ(ServerRuntimeError(-1, std::string("Hardware Error: 5")).message, u"Hardware Error: 5");
  EXPECT_FALSE(Warned());
}

// Texts are UTF-8; a length of 128 or more takes a two-byte VInt.
TEST_P(LoadErrorMessagesTest, LongAndNonAsciiRecords) {
  const std::string longText(300, 'L');
  WriteCatalogue(Record("caf\xC3\xA9 \xE2\x82\xAC %d") + Record(longText) + kEnd);
  LoadErrorMessages(*dir);
  EXPECT_EQ(ServerRuntimeError(0, 7).message, u"caf\u00e9 \u20ac 7");
  EXPECT_EQ(*FindErrorTemplate(3), WString(300, u'L'));
}

// `complete` is how many records can be read whole before the bytes run out. The cut text
// announces 3 bytes and has 2; the cut length is 0xC8, whose continuation bit promises another
// byte. The last case announces a length far beyond the four bytes that follow it.
TEST_P(LoadErrorMessagesTest, FileCutShortKeepsCompleteRecordsAndWarns) {
  struct Case {
    const char* what;
    std::string bytes;
    int complete;
  } cases[] = {
      {"no 0-length end", Record("zero") + Record("one"), 2},
      {"ends inside a text", Record("zero") + Record("one").substr(0, 3), 1},
      {"ends inside a length", Record("zero") + Record(std::string(200, 'x')).substr(0, 1), 1},
      {"empty file", "", 0},
      {"length beyond the file", Record("zero") + "\xF0\xFF\xFF\xFF\x0F" + "tail", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Templates and log must both be emptied for each case, or records and warnings of the case
    // before would satisfy the checks.
    ClearErrorTemplatesForTesting();
    ResetGeneralLogForTesting();
    std::remove(server.GeneralLogPath().c_str());
    WriteCatalogue(c.bytes);
    LoadErrorMessages(*dir);
    EXPECT_TRUE(Warned());
    EXPECT_EQ(FindErrorTemplate(2) != nullptr, c.complete >= 1);
    EXPECT_EQ(FindErrorTemplate(3) != nullptr, c.complete >= 2);
    // The first key after the complete records must be absent, so no partial text is stored; for
    // two records that is key 4.
    EXPECT_EQ(FindErrorTemplate(2 + c.complete), nullptr);
    EXPECT_NE(FindErrorTemplate(0), nullptr);
  }
}

TEST_P(LoadErrorMessagesTest, MissingFileWarnsAndKeepsTheBuiltInTemplates) {
  LoadErrorMessages(*dir);
  EXPECT_TRUE(Warned());
  EXPECT_EQ(ServerRuntimeError(12, u"ErrorMsgs.dat").message, u"An Unknown error occured (id=12)");
  // One line: the warning and nothing else.
  const std::string log = server.GeneralLogText();
  // Searching from position 9 skips any colons earlier in the line's prefix. What follows the
  // colon found must be the warning and a newline, and sizeof counts the terminator in place of
  // that newline. A second line would make the rest longer.
  EXPECT_EQ(log.size() - log.find(':', 9) - 1, sizeof kWarning) << log;  // text and newline
}

// A key that already has a text keeps it and only absent keys are filled, so the second catalogue
// adds its record for id 1 but cannot replace the one for id 0.
TEST_P(LoadErrorMessagesTest, SecondLoadKeepsTheFirstTexts) {
  WriteCatalogue(Record("first %ls") + kEnd);
  LoadErrorMessages(*dir);
  WriteCatalogue(Record("second %ls") + Record("new %d") + kEnd);
  LoadErrorMessages(*dir);
  EXPECT_EQ(ServerRuntimeError(0, u"a").message, u"first a");
  EXPECT_EQ(ServerRuntimeError(1, 5).message, u"new 5");  // a key the first load lacked
  EXPECT_EQ(*FindErrorTemplate(0), u"An Unknown error occured (id=%d)");
}

// Runs each of these tests once for every directory kind the fixture lists.
INSTANTIATE_TEST_SUITE_P(, LoadErrorMessagesTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
