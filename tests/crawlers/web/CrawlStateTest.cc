// The web crawl state over scripted sites: what each crawl fetches, how
// pages are classified and counted, what is queued and refused, what the
// next crawl starts from, and the records' bytes.
#include "crawlers/web/CrawlState.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "crawlers/urls/UrlNormalization.h"
#include "crawlers/web/CrawlStateFile.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/Fingerprint.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/web/ScriptedCrawl.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::ReadCommittedState;
using Testing::RunCrawl;
using Testing::ScriptedPage;
using Testing::ScriptedSite;
using Testing::kAnyHops;
using Counters = std::array<int32_t, CrawlState::kCounterCount>;

// Drives CrawlState over scripted sites: Start builds a state on the fixture's folders, RunCrawl
// feeds it pages to the end or up to a limit, and Commit or Stop puts the records in place for the
// next Start to read. The tests then compare the order of the fetched URLs, the counters, the
// captured log, the committed records and the report database. Counters are read while the state
// lives, and committed files after it is gone.
const std::string kRoot = "http://site.example";
const WString kName = u"web";

std::string At(const std::string& path) { return kRoot + path; }

// The number is the page's content fingerprint itself: Page(7) is recorded with contentFingerprint
// 7. Two pages with one number are duplicates, and a new number under an old URL is a modified
// page.
ScriptedPage Page(uint64_t content, std::vector<std::string> links = {}) {
  ScriptedPage page;
  page.content = content;
  page.links = std::move(links);
  return page;
}

ScriptedPage Status(int32_t status, std::string location = {}) {
  ScriptedPage page;
  page.status = status;
  page.location = std::move(location);
  return page;
}

// Seven pages: the root links to itself, a page that links back to it, and
// pages met twice.
ScriptedSite SevenPages() {
  // "b" resolves to /b, while "/" and "#top" both resolve to the root. The root thus has five
  // links but queues three pages.
  return {
      {kRoot, Page(1, {"/a", "b", At("/c"), "/", "#top"})},
      {At("/a"), Page(2, {"/d", "/e", "/"})},
      {At("/b"), Page(3, {"/a", "/f"})},
      {At("/c"), Page(4)},
      {At("/d"), Page(5)},
      {At("/e"), Page(6)},
      {At("/f"), Page(7)},
  };
}

std::vector<std::string> Urls(std::initializer_list<const char*> paths) {
  std::vector<std::string> urls;
  for (const char* path : paths) urls.push_back(At(path));
  return urls;
}

// Records hold links as fingerprints, in page order and with repeats, so the lists compared with
// them must keep both.
std::vector<uint64_t> Fingerprints(const std::vector<std::string>& urls) {
  std::vector<uint64_t> fingerprints;
  for (const std::string& url : urls) fingerprints.push_back(UrlFingerprint(url));
  return fingerprints;
}

Counters CountersOf(const CrawlState& state) {
  Counters counters{};
  state.GetCounters(counters.data());
  return counters;
}

// Counters not named are expected to be zero, so comparing the whole array also catches a counter
// that moved when it should not have.
Counters Expected(std::initializer_list<std::pair<CrawlState::Counter, int32_t>> values) {
  Counters counters{};
  for (const auto& [counter, value] : values) counters[counter] = value;
  return counters;
}

class CrawlStateTest : public testing::Test {
 protected:
  void SetUp() override {
    collection = MakeFSDirectory(folder.WidePath(), false);
    // The working folder lies inside the collection folder, which is why it turns up in the
    // collection's file list.
    working = MakeFSDirectory(folder.WidePath() + u"/web.working_dir", true);
    filters.AddDefaultFilters(kRoot, false, false, false, false);
  }

  std::unique_ptr<CrawlState> Start(const std::string& root = kRoot) {
    // The state gets pointers to the fixture's rules, so a test sets them up before Start, and the
    // fixture outlives the state.
    return std::make_unique<CrawlState>(collection, working, kName, root, &robots, &filters);
  }

  // A whole crawl, committed; the URLs fetched.
  std::vector<std::string> CrawlAndCommit(const ScriptedSite& site, Counters* counters = nullptr) {
    std::unique_ptr<CrawlState> state = Start();
    std::vector<std::string> fetched = RunCrawl(*state, site);
    if (counters != nullptr) *counters = CountersOf(*state);
    state->Commit();
    return fetched;
  }

  // Reads the files in the folder and not a live state. A non-empty fault means that index and
  // records do not fit together.
  std::map<std::string, CrawlRecord> CommittedState() {
    std::string fault;
    std::map<std::string, CrawlRecord> records = ReadCommittedState(collection, kName, &fault);
    EXPECT_EQ(fault, "");
    return records;
  }

  // The rows of a query on the crawl database, columns joined by '|'.
  std::vector<std::string> Rows(const std::string& sql) {
    // A failure to open or prepare leaves the result empty, which the callers' non-empty
    // expectations turn into a test failure.
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open(folder.Child("web.db").c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
          std::string row;
          for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            if (i > 0) row += '|';
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            row += text != nullptr ? text : "NULL";
          }
          rows.push_back(row);
        }
      }
      sqlite3_finalize(statement);
    }
    // SQLite hands out a connection even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return rows;
  }

  // Fingerprints with the high bit set are negative in the database, so expected rows need the
  // signed form.
  static std::string Signed(uint64_t fingerprint) { return std::to_string(static_cast<int64_t>(fingerprint)); }

  TempFolder folder;
  CapturingLogSink log;
  LogSinkScope logScope{&log};
  RobotsRules robots;
  UrlFilterList filters;
  Ref<Directory> collection;
  Ref<Directory> working;
};

TEST_F(CrawlStateTest, AFirstCrawlFindsEveryPageNewAndLeavesOnePairOfFiles) {
  std::unique_ptr<CrawlState> state = Start();
  // The constructor has already queued the root, before any page is asked for.
  EXPECT_EQ(CountersOf(*state), Expected({{CrawlState::kQueued, 1}}));

  const std::vector<std::string> fetched = RunCrawl(*state, SevenPages());
  const std::vector<std::string> all = Urls({"", "/a", "/b", "/c", "/d", "/e", "/f"});
  // Pages come breadth first: the root's links /a, /b and /c, then /d and /e from /a, then /f from
  // /b.
  EXPECT_EQ(fetched, all);
  for (const std::string& url : all) EXPECT_TRUE(log.Has(3, "New Page: <" + url + ">")) << url;
  EXPECT_EQ(CountersOf(*state), Expected({{CrawlState::kNewPages, 7}, {CrawlState::kProcessed, 7}}));

  // Seven contents made the duplicate test keep files of its own.
  EXPECT_TRUE(collection->FileExists(u"web.dup"));
  state->Commit();
  state.reset();
  // The duplicate test's files are gone again, and no temporary file is left behind.
  EXPECT_EQ(SortedFileNames(*collection),
            (std::vector<WString>{u"web.crawl", u"web.crawl.idx", u"web.db", u"web.working_dir"}));

  const std::map<std::string, CrawlRecord> records = CommittedState();
  ASSERT_EQ(records.size(), all.size());
  const CrawlRecord& root = records.at(kRoot);
  // A fetched page whose script sets no time is recorded with -1. A URL that was queued but never
  // fetched has 0.
  EXPECT_EQ(root.fileTime, -1);
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.hops, 0);
  EXPECT_EQ(root.contentFingerprint, 1u);
  // The self-links are kept as links; they queued nothing.
  EXPECT_EQ(root.links, Fingerprints({At("/a"), At("/b"), At("/c"), kRoot, kRoot}));
  // One hop from the root to /a and one more to /d.
  EXPECT_EQ(records.at(At("/d")).hops, 2);
  EXPECT_EQ(records.at(At("/f")).contentFingerprint, 7u);
}

TEST_F(CrawlStateTest, ASecondCrawlStartsFromTheRecordsOfTheFirst) {
  CrawlAndCommit(SevenPages());

  // Today's rules decide: a link now refused is not followed from the
  // record of an unchanged page, nor fetched as a previous page that no
  // link reaches.
  filters = UrlFilterList();
  // The closing "allow:*" matches /a and /d as well, so their refusal shows that the disallow
  // rules ahead of it decide.
  filters.AddConfiguredFilters({"disallow:*/a", "disallow:*/d", "allow:*"}, false, false, false, false);
  ScriptedSite site = SevenPages();
  site[At("/b")].content = 30;
  site[At("/c")] = Status(304);

  std::unique_ptr<CrawlState> state = Start();
  CrawlRecord root;
  ASSERT_TRUE(state->NextPage(root, kAnyHops));
  // Queued by fingerprint: the previous record, old links and all.
  EXPECT_EQ(root.url, kRoot);
  EXPECT_EQ(root.fileTime, -1);
  EXPECT_EQ(root.contentFingerprint, 1u);
  EXPECT_EQ(root.links, Fingerprints({At("/a"), At("/b"), At("/c"), kRoot, kRoot}));
  EXPECT_TRUE(root.queued);
  EXPECT_EQ(state->CheckContent(root, 1), CrawlState::kUnchanged);
  // The root is finished by hand, so the RunCrawl below starts with /b, but the root still counts
  // among the processed pages.
  state->RecordNotModified(root);

  const std::vector<std::string> fetched = RunCrawl(*state, site);
  // The unchanged root gives /b and /c from its old links, and /b gives /f. /e was linked only
  // from the refused /a, so it comes last, as a previous page that nothing reached; /d would
  // follow it but is refused.
  EXPECT_EQ(fetched, Urls({"/b", "/c", "/f", "/e"}));
  for (const char* path : {"", "/c", "/e", "/f"}) {
    EXPECT_TRUE(log.Has(3, "Page Not Modified: <" + At(path) + ">")) << path;
  }
  EXPECT_TRUE(log.Has(3, "Page Modified: <" + At("/b") + ">"));
  // Unchanged are the root, /c with its 304, /e and /f; changed is /b. /a is linked from both the
  // root and /b yet counts as one refusal, and /d is the other.
  EXPECT_EQ(CountersOf(*state), Expected({{CrawlState::kUnchangedPages, 4},
                                          {CrawlState::kChangedPages, 1},
                                          {CrawlState::kProcessed, 5},
                                          {CrawlState::kRejected, 2}}));
  state->Commit();
  state.reset();

  const std::map<std::string, CrawlRecord> records = CommittedState();
  EXPECT_EQ(records.size(), 5u);
  EXPECT_EQ(records.at(At("/b")).contentFingerprint, 30u);
  EXPECT_FALSE(records.contains(At("/a")));
  EXPECT_FALSE(records.contains(At("/d")));
}

TEST_F(CrawlStateTest, AChangedRootIsQueuedByUrl) {
  CrawlAndCommit(SevenPages());
  for (const std::string& root : {At("/start"), At("/a")}) {
    std::unique_ptr<CrawlState> state = Start(root);
    CrawlRecord record;
    ASSERT_TRUE(state->NextPage(record, kAnyHops));
    EXPECT_EQ(record.url, root);
    // A root the previous crawl recorded comes back with its record.
    const bool known = root == At("/a");
    EXPECT_EQ(record.fileTime, known ? -1 : 0) << root;
    // /a was recorded with the links /d, /e and the root, hence three; /start has no record and
    // comes back bare.
    EXPECT_EQ(record.links.size(), known ? 3u : 0u) << root;
  }
}

TEST_F(CrawlStateTest, TheRootPassesUntestedAndEachRefusedLinkCountsOnce) {
  const std::string root = At("/secret/start");
  // The prefix /secret covers the root of this crawl too, as does the first filter below, yet the
  // root must still be fetched.
  robots.Parse("Toveld_Spider", kRoot, "User-agent: *\nDisallow: /secret\n");
  filters = UrlFilterList();
  filters.AddConfiguredFilters({"disallow:*/secret/start", "disallow:*/private*", "allow:http://site.example/*"},
                               false, false, false, false);
  const ScriptedSite site = {
      {root, Page(1, {"/private/x", "/secret/y", "/ok", "/private/x", "mailto:a@site.example", "start"})},
      {At("/ok"), Page(2, {"/private/x", "/secret/y", "/ok", "/secret/start"})},
  };

  std::unique_ptr<CrawlState> state = Start(root);
  EXPECT_EQ(RunCrawl(*state, site), (std::vector<std::string>{root, At("/ok")}));
  // /private/x is linked three times and /secret/y twice, and each counts once. The mailto link is
  // not counted, nor is /secret/start, which is the root and already known.
  EXPECT_EQ(CountersOf(*state),
            Expected({{CrawlState::kNewPages, 2}, {CrawlState::kProcessed, 2}, {CrawlState::kRejected, 2}}));
  state->Commit();
  state.reset();

  // A filter refusal stores the rule that matched, a robots refusal a fixed text.
  EXPECT_EQ(Rows("select fp,reason from rejected_urls order by id"),
            (std::vector<std::string>{Signed(UrlFingerprint(At("/private/x"))) + "|disallow:*/private*",
                                      Signed(UrlFingerprint(At("/secret/y"))) + "|Robots.txt disallowed"}));
  // A link that is not http is written as 0 and read back without it.
  const std::map<std::string, CrawlRecord> records = CommittedState();
  // Six links were on the page and five come back. The last, "start", resolves against
  // /secret/start to the root itself.
  EXPECT_EQ(records.at(root).links,
            Fingerprints({At("/private/x"), At("/secret/y"), At("/ok"), At("/private/x"), root}));
}

TEST_F(CrawlStateTest, DuplicatesRedirectsAndErrorsAreRecordedWithTheirStatus) {
  const std::string copy = At("/Copy");
  const ScriptedSite site = {
      {kRoot, Page(1, {"/one", "/Copy", "/moved", "/missing"})},
      {At("/one"), Page(2, {"/x"})},
      {copy, Page(2, {"/y"})},
      {At("/moved"), Status(301, At("/target"))},
      {At("/x"), Page(4)},
      {At("/target"), Page(5)},
  };
  std::unique_ptr<CrawlState> state = Start();
  // /missing is not in the site and so answers 404. The duplicate's link /y is never fetched,
  // while the redirect's target is queued behind /x, because /one was handled before /moved.
  EXPECT_EQ(RunCrawl(*state, site), Urls({"", "/one", "/Copy", "/moved", "/missing", "/x", "/target"}));
  EXPECT_TRUE(log.Has(2, "Skipping <" + copy + ">.  Reason: its content is that of another page of this crawl"));
  EXPECT_TRUE(log.Has(1, "Page Error: <" + At("/missing") + "> (404)"));
  // The seven processed pages are four new ones (the root, /one, /x and /target), one error, one
  // redirect and one duplicate.
  EXPECT_EQ(CountersOf(*state), Expected({{CrawlState::kNewPages, 4},
                                          {CrawlState::kErrors, 1},
                                          {CrawlState::kWarnings, 1},
                                          {CrawlState::kProcessed, 7},
                                          {CrawlState::kDuplicates, 1}}));
  state->Commit();
  state.reset();

  const std::map<std::string, CrawlRecord> records = CommittedState();
  EXPECT_EQ(records.size(), 7u);
  const CrawlRecord& duplicate = records.at(copy);
  // A duplicate is recorded as 999 and a redirect as 998, in place of the status the server sent.
  // The redirect's own 301 is kept in warning_urls.
  EXPECT_EQ(duplicate.status, 999);
  EXPECT_EQ(duplicate.contentFingerprint, 2u);
  EXPECT_TRUE(duplicate.links.empty());
  const CrawlRecord& redirect = records.at(At("/moved"));
  EXPECT_EQ(redirect.status, 998);
  EXPECT_EQ(redirect.hops, 1);
  // Following a redirect adds no hop: the target has the same distance as /moved, whereas /x is
  // one further than /one.
  EXPECT_EQ(records.at(At("/target")).hops, 1);
  EXPECT_EQ(records.at(At("/x")).hops, 2);
  EXPECT_EQ(records.at(At("/missing")).status, 404);

  // The duplicate's rows name the URLs' bytes as held, which for a
  // normalised URL, capitals and all, is its URL fingerprint.
  const uint64_t copyAsHeld = Fingerprint64OfBytes(copy.data(), copy.size());
  const std::string one = At("/one");
  ASSERT_EQ(copyAsHeld, UrlFingerprint(copy));
  // The first column is the copy, the second the page on which the crawl first met that content.
  EXPECT_EQ(Rows("select fp,dup_doc from dup_urls"),
            std::vector<std::string>{Signed(copyAsHeld) + "|" + Signed(Fingerprint64OfBytes(one.data(), one.size()))});
  EXPECT_EQ(Rows("select url from fp2url where fp=" + Signed(copyAsHeld)), std::vector<std::string>{copy});
  EXPECT_EQ(Rows("select fp,status,location from warning_urls"),
            std::vector<std::string>{Signed(UrlFingerprint(At("/moved"))) + "|301|" + At("/target")});
}

TEST_F(CrawlStateTest, APreviousPageNoLinkReachesIsFetchedLastAndForgottenWhenGone) {
  filters = UrlFilterList();
  filters.AddConfiguredFilters({"disallow:*/private", "allow:*"}, false, false, false, false);
  ScriptedSite site = {
      {kRoot, Page(1, {"/a", "/private"})},
      {At("/a"), Page(2, {"/gone"})},
      {At("/gone"), Page(3)},
  };
  CrawlAndCommit(site);

  // The root is unchanged and follows its links again, the refused one
  // refused again; /a no longer links on.
  site[At("/a")] = Page(20);
  site.erase(At("/gone"));
  std::unique_ptr<CrawlState> state = Start();
  // /gone is reached through its previous record alone, after the queue of linked pages has run
  // dry.
  EXPECT_EQ(RunCrawl(*state, site), Urls({"", "/a", "/gone"}));
  EXPECT_TRUE(log.Has(3, "Page Deleted: <" + At("/gone") + ">"));
  // /gone counts as deleted and not as an error because a previous record exists. A missing page
  // without one, as in the test before, is an error.
  EXPECT_EQ(CountersOf(*state), Expected({{CrawlState::kUnchangedPages, 1},
                                          {CrawlState::kChangedPages, 1},
                                          {CrawlState::kProcessed, 3},
                                          {CrawlState::kDeletedPages, 1},
                                          {CrawlState::kRejected, 1}}));
  state->Commit();
  state.reset();
  const std::map<std::string, CrawlRecord> records = CommittedState();
  EXPECT_EQ(records.size(), 2u);
  EXPECT_FALSE(records.contains(At("/gone")));
}

TEST_F(CrawlStateTest, AStoppedCrawlCarriesEverythingItDidNotVisit) {
  CrawlAndCommit(SevenPages());
  ScriptedSite site = SevenPages();
  site[kRoot] = Page(10, {"/a", "/new"});
  site[At("/new")] = Page(11);

  std::unique_ptr<CrawlState> state = Start();
  // The limit of one page stops the crawl after the root, with /a and /new queued and /b to /f not
  // yet met.
  EXPECT_EQ(RunCrawl(*state, site, 1), std::vector<std::string>{kRoot});
  // Stop takes the place of Commit here: it also puts the state in place, with the unvisited pages
  // added to the fetched ones.
  state->Stop();
  state.reset();

  std::map<std::string, CrawlRecord> records = CommittedState();
  // The root, six previous pages that were not visited, and /new.
  ASSERT_EQ(records.size(), 8u);
  EXPECT_EQ(records.at(kRoot).contentFingerprint, 10u);
  // Unvisited previous records unchanged, the queued URL as never fetched.
  EXPECT_EQ(records.at(At("/a")).links, Fingerprints({At("/d"), At("/e"), kRoot}));
  const CrawlRecord& waiting = records.at(At("/new"));
  EXPECT_EQ(waiting.fileTime, 0);
  EXPECT_EQ(waiting.status, 0);
  EXPECT_EQ(waiting.hops, 1);
  EXPECT_EQ(waiting.contentFingerprint, 0u);
  EXPECT_TRUE(waiting.links.empty());

  // The next crawl reaches every one of them, the waiting URL as new.
  state = Start();
  std::vector<std::string> fetched = RunCrawl(*state, site);
  // Sorted because this part checks which pages are reached and not their order.
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, Urls({"", "/a", "/b", "/c", "/d", "/e", "/f", "/new"}));
  EXPECT_TRUE(log.Has(3, "New Page: <" + At("/new") + ">"));
  // The root was recorded with content 10 before the stop, so it is unchanged now, as are /a to
  // /f; /new is the one new page.
  EXPECT_EQ(CountersOf(*state)[CrawlState::kUnchangedPages], 7);
}

// Long: 8 bytes, most significant first.
void AppendLong(Bytes& bytes, uint64_t value) {
  // The opposite byte order to the index: 0x0102030405060708 is written as 01 02 up to 08.
  for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendText(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

TEST_F(CrawlStateTest, TheRecordsOfATwoPageCrawlHaveTheirLayout) {
  ScriptedSite site = {
      {kRoot, Page(0x8000000000000001ull, {"/p", "mailto:a@site.example", "http://other.example/"})},
      {At("/p"), Page(0x0102030405060708ull)},
  };
  site[At("/p")].fileTime = 5;
  CrawlAndCommit(site);

  Bytes expected = {19};
  AppendText(expected, kRoot);
  // Variable-length numbers, seven bits a byte with the low bits first. The file time -1 takes the
  // five bytes FF FF FF FF 0F, status 200 is C8 01 (72 + 128), and the hops are 00.
  expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xC8, 0x01, 0x00});
  AppendLong(expected, 0x8000000000000001ull);
  expected.push_back(3);
  AppendLong(expected, UrlFingerprint(At("/p")));
  // The mailto link keeps its place as 0, so the count before it is still three.
  AppendLong(expected, 0);
  AppendLong(expected, UrlFingerprint("http://other.example/"));
  expected.push_back(21);
  AppendText(expected, At("/p"));
  // File time 5, status 200, one hop, the eight bytes of the content fingerprint, and a link count
  // of 0.
  expected.insert(expected.end(), {0x05, 0xC8, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00});
  EXPECT_EQ(ReadAllBytes(*collection, u"web.crawl"), expected);

  // Reading drops the 0, so two links come back. The other site's link is kept although that page
  // has no record of its own.
  EXPECT_EQ(CommittedState().at(kRoot).links, Fingerprints({At("/p"), "http://other.example/"}));
}

// A state whose first record is damaged: the crawl ends with error 15
// naming the file.
TEST_F(CrawlStateTest, ADamagedRecordEndsTheCrawlWithTheFileNamed) {
  struct Case {
    const char* what;
    Bytes record;
  };
  // A record that is sound up to its link count: a three-byte URL, zeros for time, status and
  // hops, and a content fingerprint of 0.
  Bytes links = {3};
  AppendText(links, "h:x");
  links.insert(links.end(), {0, 0, 0});
  AppendLong(links, 0);
  links.insert(links.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});  // 4 billion links
  // FF FF FF 7F is the length 268435455 with a single byte behind it. Both cases claim far more
  // than the file holds, so the claim has to fail as a corrupt file.
  const Case cases[] = {
      {"URL beyond the file", {0xFF, 0xFF, 0xFF, 0x7F, 'h'}},
      {"links beyond the file", links},
  };
  // The message names the file through the catalogue's template.
  InsertErrorTemplate(kErrorCorruptFile + 2, u"end of %ls");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAllBytes(*collection, u"web.crawl", c.record);
    Bytes index(16, 0);
    const uint64_t root = UrlFingerprint(kRoot);
    // The fingerprint goes in little-endian and the offset after it stays 0, so the index itself
    // is valid and leads to the damaged record.
    for (int i = 0; i < 8; ++i) index[static_cast<size_t>(i)] = static_cast<uint8_t>(root >> (8 * i));
    WriteAllBytes(*collection, u"web.crawl.idx", index);

    std::unique_ptr<CrawlState> state = Start();
    CrawlRecord record;
    WString message;
    // Start succeeds, since the index passes its checks. The damage shows when NextPage reads the
    // root's record.
    EXPECT_EQ(ErrorCodeOf([&] { state->NextPage(record, kAnyHops); }, &message), kErrorCorruptFile);
    EXPECT_NE(message.find(u"web.crawl"), WString::npos) << ToUtf8String(message);
  }
}

}  // namespace
}  // namespace Toveld
