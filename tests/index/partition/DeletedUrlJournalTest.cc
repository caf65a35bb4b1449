// The journal of removed terms ("deleted.db") and the "Deleted.txt" word
// list of delta packages.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "index/partition/DeletedUrlJournal.h"
#include "runtime/FSDirectory.h"
#include "runtime/Log.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

class DeletedUrlJournalTest : public testing::Test {
 protected:
  // In `DeletedUrlJournal journal(*Folder())` the returned Ref is a temporary that ends with that
  // statement, so the tests work only while the journal does not count on its caller to keep the
  // directory alive.
  Ref<Directory> Folder() const { return MakeFSDirectory(folder.WidePath(), false); }
  std::string DatabasePath() const { return folder.Child("deleted.db"); }

  // Rows (time, word) as SQLite holds them, in row id order.
  std::vector<std::pair<int, std::string>> Rows() {
    std::vector<std::pair<int, std::string>> rows;
    sqlite3* db = nullptr;
    // A second, read-only connection sees only what the journal has committed. Without the create
    // flag, a missing database fails the expectation instead of being made here.
    EXPECT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "select time, word from deleted_urls order by id", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
      // SQLite's text pointer is good only until the next step or finalize, so the word is copied
      // into the row at once.
      rows.emplace_back(sqlite3_column_int(select, 0), reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
    }
    // The statement has to go before the connection: sqlite3_close refuses with SQLITE_BUSY while
    // a statement is still unfinalized.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
  }

  TempFolder folder;
};

// Three words share the time 1000, so time cannot serve as a unique key. The apostrophe in the
// first word would end an SQL literal if the word were pasted into the statement unescaped.
TEST_F(DeletedUrlJournalTest, KeepsEveryRemovalOfOneSecondAndStoresWordsVerbatim) {
  DeletedUrlJournal journal(*Folder());
  // Construction alone opens nothing; the first Add opens the database.
  EXPECT_FALSE(journal.IsOpen());
  journal.Add(u" .a.__url.http://x/it's", 1000);
  journal.Add(u" .a.__url.http://x/b", 1000);
  journal.Add(u" .a.k\u00e9y.v", 1000);
  EXPECT_TRUE(journal.IsOpen());
  const std::vector<std::pair<int, std::string>> expected = {
      {1000, " .a.__url.http://x/it's"}, {1000, " .a.__url.http://x/b"}, {1000, " .a.k\xc3\xa9y.v"}};
  EXPECT_EQ(Rows(), expected);
}

TEST_F(DeletedUrlJournalTest, ListsExactlyTheWordsAfterATimeInJournalOrder) {
  DeletedUrlJournal journal(*Folder());
  journal.Add(u"w1", 100);
  journal.Add(u"w2", 200);
  journal.Add(u"w3", 150);
  journal.Add(u"w4", 300);
  std::vector<std::string> words;
  // The bound is strict: w3, stored at exactly 150, is left out, while 200 and 300 pass.
  ASSERT_TRUE(journal.ListWords(150, words));
  EXPECT_EQ(words, (std::vector<std::string>{"w2", "w4"}));
  words.clear();
  // True means that the journal could be read, not that it had matches: nothing is later than 300,
  // yet the call succeeds.
  ASSERT_TRUE(journal.ListWords(300, words));
  EXPECT_TRUE(words.empty());
}

TEST_F(DeletedUrlJournalTest, ExportOpensAJournalLeftOnDiskButCreatesNone) {
  std::vector<std::string> words;
  {
    DeletedUrlJournal fresh(*Folder());
    EXPECT_FALSE(fresh.ListWords(0, words));
    EXPECT_FALSE(fresh.IsOpen());
  }
  EXPECT_FALSE(FileExists(DatabasePath()));
  {
    // The inner scope ends this journal, so the word can reach `reopened` only through the file on
    // disk.
    DeletedUrlJournal first(*Folder());
    first.Add(u"kept", 10);
  }
  DeletedUrlJournal reopened(*Folder());
  ASSERT_TRUE(reopened.ListWords(0, words));
  EXPECT_EQ(words, std::vector<std::string>{"kept"});
}

TEST_F(DeletedUrlJournalTest, DeleteClosesAndRemovesTheDatabase) {
  DeletedUrlJournal journal(*Folder());
  journal.Add(u"gone", 10);
  journal.Delete();
  EXPECT_FALSE(journal.IsOpen());
  EXPECT_FALSE(FileExists(DatabasePath()));
  std::vector<std::string> words;
  EXPECT_FALSE(journal.ListWords(0, words));
  // A deleted journal stays usable: Add creates a new database, and the list below shows that
  // "gone" did not survive into it.
  journal.Add(u"new", 20);
  ASSERT_TRUE(journal.ListWords(0, words));
  EXPECT_EQ(words, std::vector<std::string>{"new"});
}

TEST_F(DeletedUrlJournalTest, FailuresAreLoggedAndNeverRaised) {
  CapturingLogSink sink;
  // Declared after the sink, the scope is destroyed before it.
  LogSinkScope scope(&sink);
  // The folder goes after the journal was made for it.
  std::filesystem::create_directory(folder.Child("missing"));
  DeletedUrlJournal journal(*MakeFSDirectory(WidenLatin1(folder.Child("missing")), false));
  // std::filesystem::remove takes only an empty directory and throws otherwise, so this line also
  // relies on the journal's constructor having put no file there.
  std::filesystem::remove(folder.Child("missing"));
  EXPECT_NO_THROW(journal.Add(u"lost", 10));
  EXPECT_FALSE(journal.IsOpen());
  // An ASSERT, because the next lines index the first entry.
  ASSERT_EQ(sink.Lines().size(), 1u);
  EXPECT_EQ(sink.Lines()[0].level, 2);
  EXPECT_TRUE(sink.Lines()[0].text.starts_with("Can't open " + folder.Child("missing/deleted.db") + ": "))
      << sink.Lines()[0].text;

  RAMDirectory memory;
  // A memory directory offers no folder on disk for a database. Add then drops the word without a
  // log line, so the count below stays at the one line from the missing folder.
  DeletedUrlJournal noFolder(memory);
  noFolder.Add(u"lost", 10);
  std::vector<std::string> words;
  EXPECT_FALSE(noFolder.ListWords(0, words));
  EXPECT_EQ(sink.Lines().size(), 1u);
}

// Another connection holds the database locked until both calls are over
// (or 5 s have passed, so that a call that waits unbounded ends too).
TEST_F(DeletedUrlJournalTest, ALockHeldByAnotherConnectionIsWaitedForBoundedly) {
  CapturingLogSink sink;
  LogSinkScope scope(&sink);
  ClearErrorTemplatesForTesting();
  // The bare %s makes the message equal to its argument, so the whole text can be compared below.
  InsertErrorTemplate(27 + 2, u"%s");
  // With a 50 ms limit, both blocked calls give up long before the holder's 5 s deadline.
  DeletedUrlJournal journal(*Folder(), std::chrono::milliseconds(50));
  journal.Add(u"w1", 100);
  journal.Add(u"w2", 200);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // An exclusive transaction takes its lock at once, not at the first write, so the journal is
  // already shut out when the calls below begin.
  ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
  std::atomic<bool> over{false};
  std::thread holder([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // If a call waited without limit, the rollback after 5 s would let it succeed, and the test
    // would fail on the error code instead of hanging.
    while (!over && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
  });
  // The word placed here beforehand shows that a failed ListWords leaves the caller's list
  // untouched.
  std::vector<std::string> words = {"earlier"};
  WString message;
  const int32_t code = Testing::ErrorCodeOf([&] { journal.ListWords(0, words); }, &message);
  // Under the same lock ListWords raises, but Add only logs. The word is dropped and not retried
  // later, as the final list of w1 and w2 shows.
  journal.Add(u"lost", 300);
  over = true;
  // The holder uses `other` and `over` by reference, so it must finish before the connection is
  // closed and the locals go.
  holder.join();
  sqlite3_close(other);
  ClearErrorTemplatesForTesting();

  EXPECT_EQ(code, 27);
  EXPECT_EQ(message, UTF8ToWide(DatabasePath() + ": database is locked"));
  EXPECT_EQ(words, std::vector<std::string>{"earlier"});
  EXPECT_TRUE(sink.Has(2, "Error Inserting into database: database is locked"));
  // Free again: every word once, in journal order.
  words.clear();
  ASSERT_TRUE(journal.ListWords(0, words));
  EXPECT_EQ(words, (std::vector<std::string>{"w1", "w2"}));
}

TEST(DeletedWordsFile, WritesOneWordPerLineAndReadsLfAndCrLf) {
  Ref<Directory> dir = MakeRef<RAMDirectory>();
  WriteDeletedWords(*dir, {" .a.__url.a", "t\xc3\xa9rm"});
  // The last word gets a line end too, and é is written as the two UTF-8 bytes c3 a9.
  EXPECT_EQ(ReadAllBytes(*dir, u"Deleted.txt"), Bytes({' ', '.', 'a', '.', '_', '_', 'u', 'r', 'l', '.', 'a', '\n', 't',
                                                       0xc3, 0xa9, 'r', 'm', '\n'}));
  const std::vector<WString> expected = {u" .a.__url.a", u"t\u00e9rm"};
  std::vector<WString> words;
  const auto collect = [&words](const WString& word) { words.push_back(word); };
  ASSERT_TRUE(ReadDeletedWords(*dir, collect));
  EXPECT_EQ(words, expected);

  const std::string crlf = " .a.__url.a\r\nt\xc3\xa9rm";  // no line end after the last line
  WriteAllBytes(*dir, u"Deleted.txt", Bytes(crlf.begin(), crlf.end()));
  words.clear();
  ASSERT_TRUE(ReadDeletedWords(*dir, collect));
  EXPECT_EQ(words, expected);

  WriteDeletedWords(*dir, {});
  // An empty list still leaves a file, of zero bytes. Reading it returns true with no words,
  // whereas a missing file returns false.
  EXPECT_EQ(dir->FileLength(u"Deleted.txt"), 0u);
  words.clear();
  EXPECT_TRUE(ReadDeletedWords(*dir, collect));
  EXPECT_TRUE(words.empty());
  dir->DeleteFile(u"Deleted.txt");
  EXPECT_FALSE(ReadDeletedWords(*dir, collect));
}

// A memory directory that records the largest single read of the files
// opened for reading through it.
class ReadSizeDirectory : public RAMDirectory {
 public:
  Ref<File> OpenFile(const WString& name, bool forReading) override {
    Ref<File> file = RAMDirectory::OpenFile(name, forReading);
    // Files opened for writing are handed back unwrapped, so WriteAllBytes in the test does not
    // affect the recorded size.
    if (!forReading) return file;
    return MakeRef<RecordingFile>(std::move(file), largestRead);
  }

  uint32_t largestRead = 0;

 private:
  class RecordingFile : public File {
   public:
    // The base class is initialized first, so the name and mode are read from `inner` before it is
    // moved into the member.
    RecordingFile(Ref<File> inner, uint32_t& largest)
        : File(inner->GetName(), inner->GetMode()), inner_(std::move(inner)), largest_(largest) {}
    void Read(void* buffer, uint32_t length, uint64_t offset) override {
      largest_ = std::max(largest_, length);
      inner_->Read(buffer, length, offset);
    }
    void Write(const void* buffer, uint32_t length, uint64_t offset) override { inner_->Write(buffer, length, offset); }
    uint64_t Length() override { return inner_->Length(); }
    time_t ModificationTime() override { return inner_->ModificationTime(); }
    Ref<MappedFile> Map(uint64_t offset, uint64_t length) override { return inner_->Map(offset, length); }

   private:
    Ref<File> inner_;
    // Refers to the directory's own counter, so one maximum covers all its files, and the
    // directory must outlive them.
    uint32_t& largest_;
  };
};

TEST(DeletedWordsFile, IsReadInPiecesAndSkipsLinesTooLongForATerm) {
  CapturingLogSink sink;
  LogSinkScope scope(&sink);
  const std::string longest(kMaxDeletedWordBytes, 'a');
  const std::string text = "word1\n" + longest + "\r\n" +                      // 1, 2
                           std::string(kMaxDeletedWordBytes + 1, 'b') + "\n" +  // 3
                           "word2\r\n" +                                     // 4
                           std::string(size_t{1} << 20, 'c') + "\n" +          // 5
                           "\n" +                                             // 6
                           std::string(kMaxDeletedWordBytes + 1, 'd');         // 7, no line end
  Ref<ReadSizeDirectory> dir = MakeRef<ReadSizeDirectory>();
  WriteAllBytes(*dir, u"Deleted.txt", Bytes(text.begin(), text.end()));

  std::vector<WString> words;
  ASSERT_TRUE(ReadDeletedWords(*dir, [&words](const WString& word) { words.push_back(word); }));
  EXPECT_EQ(words, (std::vector<WString>{u"word1", UTF8ToWide(longest), u"word2", u""}));
  EXPECT_LE(dir->largestRead, 65536u);
  std::vector<std::string> logged;
  for (const CapturingLogSink::Line& line : sink.Lines()) {
    EXPECT_EQ(line.level, 2);
    logged.push_back(line.text);
  }
  const std::string tail = " of Deleted.txt: longer than 1533 bytes, it matches no term";
  EXPECT_EQ(logged, (std::vector<std::string>{"Skipping line 3" + tail, "Skipping line 5" + tail,
                                              "Skipping line 7" + tail}));
}

}  // namespace
}  // namespace Toveld
