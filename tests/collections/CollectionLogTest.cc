// The collection log: its line form, its level, long lines, and a deleted
// collection's folder.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/Log.h"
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

// A long line is written whole, escapes and all; one beyond the bound of
// every log says where it is cut.
TEST_F(CollectionLogTest, ALongLineIsWrittenWholeOrSaysWhereItIsCut) {
  Ref<CollectionImpl> c = Open();
  const WString name = u"/t/" + WString(1000, u'\xDCE9') + u".txt";
  c->Log(0, "New Document: %ls", name);
  std::string message = "ab";
  while (message.size() < kMaxLogTextBytes) message += "\xe2\x82\xac";  // the euro sign: 3 bytes
  c->Log(0, "%s", message);

  const std::string text = LogText(u"Test");
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    const size_t from = text.find("):", start) + 2;
    lines.push_back(text.substr(from, end - from));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 2u);
  std::string escaped;
  for (int i = 0; i < 1000; ++i) escaped += "%E9";
  EXPECT_EQ(lines[0], "New Document: /t/" + escaped + ".txt");
  const std::string mark = " [the line is cut here: it has " + std::to_string(message.size()) + " bytes]";
  ASSERT_GT(lines[1].size(), mark.size());
  EXPECT_EQ(lines[1].substr(lines[1].size() - mark.size()), mark);
  const std::string kept = lines[1].substr(0, lines[1].size() - mark.size());
  EXPECT_EQ(kept, message.substr(0, kept.size()));
  EXPECT_GE(kept.size(), kMaxLogTextBytes - 2);
  EXPECT_EQ(DecodeUtf8Strict(kept).find(u'\uFFFD'), WString::npos);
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
