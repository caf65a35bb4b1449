/*
 * Puts a recording wrapper between database crawlers and a real collection, and gives tests a
 * SQLite database to crawl. A test fills that database with Sql, gets a crawler from MakeCrawler
 * and runs it with Crawl, which returns once the crawler has released the wrapper. Each crawler
 * call is forwarded; removals by attribute and offered documents are also noted in lists guarded
 * by one mutex, as the crawl fills them on its own thread.
 */
#include "tests/crawlers/database/DatabaseCrawlerFixture.h"

#include <filesystem>

#include "parsers/DocParser.h"
#include "platform/ado/OdbcConnection.h"
#include "platform/com/ComPtr.h"
#include "runtime/Utf8.h"

namespace Toveld::Testing {

// The lock covers only the list, so it is not held while the collection works.
void RecordingCollection::RemoveDocumentsByAttribute(const WString& name, const WString& value) {
  {
    std::lock_guard guard(mutex);
    removed.push_back(ToUtf8String(name) + "=" + ToUtf8String(value));
  }
  collection_.RemoveDocumentsByAttribute(name, value);
}

// Attributes and text are copied before the document is passed on, so the record shows it as the
// crawler offered it. An attribute the document lacks gets no map entry.
int32_t RecordingCollection::AddDocument(IDocumentBase* document) {
  OfferedDocument seen;
  for (const std::u16string& name : recorded) {
    const WChar* value = nullptr;
    if (document->GetAttribute(name.c_str(), &value)) seen.attributes[ToUtf8String(name)] = ToUtf8String(value);
  }
  if (auto* text = dynamic_cast<IDocument*>(document)) seen.text = ToUtf8String(text->GetText());
  const int32_t result = collection_.AddDocument(document);
  seen.result = result;
  {
    std::lock_guard guard(mutex);
    offered.push_back(std::move(seen));
  }
  // Called after the lock is gone, so the callback may itself lock the mutex and look at
  // `offered`.
  if (afterAdd) afterAdd();
  return result;
}

// The collection is released first, so a woken test finds that already done.
void RecordingCollection::Release() {
  collection_.Release();
  std::lock_guard guard(mutex);
  ++releases_;
  released_.notify_all();
}

// The count lets a release that came before the wait still end it. Setting it to 0 makes the next
// wait need a new release; two releases before one wait count as one.
void RecordingCollection::WaitForRelease() {
  std::unique_lock guard(mutex);
  released_.wait(guard, [this] { return releases_ > 0; });
  releases_ = 0;
}

std::vector<std::string> RecordingCollection::LinesOf(int level) {
  std::vector<std::string> lines;
  for (const CapturingLogSink::Line& line : log.Lines()) {
    if (line.level == level) lines.push_back(line.text);
  }
  return lines;
}

std::string RecordingCollection::AllLines() {
  std::string all;
  for (const CapturingLogSink::Line& line : log.Lines()) all += line.text + "\n";
  return all;
}

// The library link and parsers.xml are put in place before LoadParsers runs.
DatabaseCrawlerFixture::DatabaseCrawlerFixture() : database(data.Child("rows.db")) {
  const std::string parsers = server.BinDir() + "parsers/";
  std::filesystem::create_directories(parsers);
  std::filesystem::create_symlink(FENNICK_PATH, parsers + "libFennick.so");
  WriteWholeFile(server.BinDir() + "parsers.xml",
                 "<?xml version=\"1.0\"?>\n<Parsers>\n"
                 "<MimeMap MimeType=\"text/plain\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>\n"
                 "<MimeMap MimeType=\"text/html\" DLLName=\"Fennick.dll\" FactoryName=\"HTMLParserFactory\"/>\n"
                 "<ExtensionMap Ext=\"txt\" MimeType=\"text/plain\"/>\n</Parsers>\n");
  DocParser::Instance().LoadParsers();
  collection = Open(u"News");
}

// Member destruction would come only after this body, so the collection is dropped by hand before
// the parsers are reset.
DatabaseCrawlerFixture::~DatabaseCrawlerFixture() {
  collection = nullptr;
  DocParser::Instance().ResetForTesting();
}

void DatabaseCrawlerFixture::Sql(std::initializer_list<WString> statements) {
  ComPtr<Connection> connection;
  ASSERT_EQ(OdbcConnection::Create(connection.Out()), S_OK);
  const WString text = ConnectionString();
  BSTR connectionString = SysAllocString(text.c_str());
  ASSERT_EQ(connection->Open(connectionString, nullptr, nullptr, adOptionUnspecified), S_OK);
  SysFreeString(connectionString);
  for (const WString& statement : statements) {
    BSTR command = SysAllocString(statement.c_str());
    ComPtr<Recordset> rows;
    EXPECT_EQ(connection->Execute(command, nullptr, adCmdText, rows.Out()), S_OK) << ToUtf8String(statement);
    SysFreeString(command);
  }
  connection->Close();
}

WString DatabaseCrawlerFixture::ConnectionString(const std::string& path) const {
  return u"Driver=" + UTF8ToWide(SQLITE_ODBC_DRIVER) + u";Database=" + UTF8ToWide(path.empty() ? database : path);
}

Ref<DatabaseCrawlerImpl> DatabaseCrawlerFixture::MakeCrawler(const WString& sql, RecordingCollection& on) {
  DatabaseCrawlerSettings settings(u"rows");
  settings.connectionString = ConnectionString();
  settings.sql = sql;
  Ref<ICrawler> crawler = CreateDatabaseCrawlerWithSettings(&settings, &on);
  return Ref<DatabaseCrawlerImpl>(static_cast<DatabaseCrawlerImpl*>(crawler.get()));
}

void DatabaseCrawlerFixture::Crawl(DatabaseCrawlerImpl& crawler, RecordingCollection& on) {
  crawler.Start(false);
  on.WaitForRelease();
}

std::vector<int32_t> DatabaseCrawlerFixture::Statistics(DatabaseCrawlerImpl& crawler) {
  std::vector<int32_t> statistics(kDatabaseCrawlStatistics.count);
  crawler.GetCrawlStats(statistics.data());
  return statistics;
}

}  // namespace Toveld::Testing
