// The collection log: its line form, its level, long lines, and a deleted
// collection's folder.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

class CollectionLogTest : public CollectionFixture {
 protected:
  std::string LogText(const WString& name) {
    return ReadWholeFile(ToUtf8String(FolderOf(name)) + "/" + ToUtf8String(name) + ".log");
  }
};

TEST_F(CollectionLogTest, LinesCarryTheTimeAndThreadAndRespectTheLevel) {
  Ref<CollectionImpl> c = Open(u"News");
  c->Log(0, "first %ls %d", WString(u"line"), 5);
  c->Log(1, "dropped at level 0");
  c->SetLogLevel(1);
  c->Log(1, "kept at level 1");
  c->Log(2, "dropped at level 1");

  const std::string text = LogText(u"News");
  const std::regex line(R"(\d\d:\d\d:\d\d\.\d{3} \([0-9a-f]+\):)");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(text, match, line)) << text;
  EXPECT_EQ(match.position(0), 0);
  EXPECT_NE(text.find("):first line 5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("):kept at level 1\n"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

// A name with a line feed or a byte that is not UTF-8 writes one line, its
// characters percent-encoded.
TEST_F(CollectionLogTest, ANameCannotWriteALineOfItsOwn) {
  Ref<CollectionImpl> c = Open(u"News");
  c->Log(0, "New Document: %ls", WString(u"/t/x\n00:00:00.1 (1):forged caf\xDCE9.txt"));
  const std::string text = LogText(u"News");
  EXPECT_NE(text.find("):New Document: /t/x%0A00:00:00.1 (1):forged caf%E9.txt\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

// At every level a line is one line: a format that carries a tab and a
// line end of its own (a driver's error, traced at level 3) writes them
// percent-encoded or not at all.
TEST_F(CollectionLogTest, AFormatsOwnTabAndLineEndStayInsideTheLine) {
  Ref<CollectionImpl> c = Open(u"News");
  c->SetLogLevel(3);
  c->Log(3, "Error number: %x\t%ls\n", 0x80004005u, WString(u"[unixODBC][Driver Manager]\tData source\nnot found"));
  c->Log(3, "next");
  const std::string text = LogText(u"News");
  EXPECT_NE(text.find("):Error number: 80004005%09[unixODBC][Driver Manager]%09Data source%0Anot found\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('\t'), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST_F(CollectionLogTest, ALongMessageIsCutOnACharacterBoundary) {
  Ref<CollectionImpl> c = Open();
  std::string message = "ab";
  for (int i = 0; i < 1000; ++i) message += "\xe2\x82\xac";  // the euro sign: 3 bytes
  c->Log(0, "%s", message);

  const std::string text = LogText(u"Test");
  const size_t start = text.find("):") + 2;
  const size_t end = text.find('\n', start);
  const std::string written = text.substr(start, end - start);
  EXPECT_EQ(written.size(), 2045u);
  EXPECT_EQ(DecodeUtf8Strict(written).find(u'\uFFFD'), WString::npos);
  EXPECT_EQ(text.size(), end + 1);
}

TEST_F(CollectionLogTest, AfterDeletionNoLineCreatesAFileInTheFolder) {
  Ref<CollectionImpl> c = Open();
  c->Log(0, "before");
  c->DeleteCollection();
  const std::string folderPath = ToUtf8String(FolderOf(u"Test"));
  EXPECT_FALSE(std::filesystem::exists(folderPath));
  // A new collection of the same name may take the folder again.
  std::filesystem::create_directories(folderPath);
  c->Log(0, "after");
  EXPECT_TRUE(std::filesystem::is_empty(folderPath));
}

}  // namespace
}  // namespace Toveld::Testing
