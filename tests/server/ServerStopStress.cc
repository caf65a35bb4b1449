// The server program stopped by SIGTERM while it crawls, again and again:
// a web crawl held in the middle of a download and a directory crawl of a
// tree whose files all changed since the last run, both started by their
// schedules as the server loads its collection. Every stop must end the
// process with status 0: the process-wide objects go in the stop
// sequence's order, none at exit under another.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "collections/CollectionManager.h"
#include "crawlers/CrawlerManager.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "crawlers/interfaces/IWebCrawler.h"
#include "crawlers/schedule/ScheduledCrawlTrigger.h"
#include "crawlers/schedule/Scheduler.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"
#include "tests/server/JavaServerProcess.h"
#include "tests/support/HttpResponder.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

using Testing::HttpResponder;

constexpr int kRounds = 5;
constexpr int kFiles = 6000;
constexpr int kPages = 20;

// Points this process's folders at the server's tree while it lives.
class TreeFolders {
 public:
  explicit TreeFolders(const JavaServerProcess& server) {
    ServerDirectories::Instance().ResetForTesting(server.root().Child("bin/toveld"));
    ResetGeneralLogForTesting();
  }
  ~TreeFolders() {
    ResetGeneralLogForTesting();
    ServerDirectories::Instance().ResetForTesting(CurrentProgramPath());
  }
};

HttpResponder::Reply Html(const std::string& body) { return {200, {"Content-Type: text/html"}, body}; }

// The site crawled in round `round`, under "/r<round>/": a root page that
// links to every page and to a page that never answers. Each round has a
// web crawler of its own, so that every round crawls afresh.
std::string ScriptSite(HttpResponder& site, int round) {
  const std::string base = Format("/r%d/", round);
  std::string root = "<html><body>";
  for (int i = 0; i < kPages; ++i) {
    site.Set(base + Format("page%d", i), Html(Format("<html>page %d of round %d</html>", i, round)));
    root += Format("<a href=\"%spage%d\">page %d</a> ", base, i, i);
  }
  root += "<a href=\"" + base + "stall\">stalled</a></body></html>";
  site.Set(base, Html(root));
  HttpResponder::Reply stall;
  stall.stall = true;
  site.Set(base + "stall", stall);
  return base;
}

int RequestsFor(const HttpResponder& site, const std::string& path) {
  int count = 0;
  for (const HttpResponder::Request& request : site.Requests()) count += request.path == path ? 1 : 0;
  return count;
}

// The ends of the start and end lines of the directory crawler's crawls in
// the collection's log.
constexpr char kDirectoryStarted[] = " (files)\n";
constexpr char kDirectoryEnded[] = " (files): ";

// How often `text` occurs in `log`.
int Occurrences(const std::string& log, const std::string& text) {
  int count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
  return count;
}

// Gives every file of the tree the modification time `seconds` after 1970.
void Touch(const std::string& folder, int64_t seconds) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimes(entry.path().c_str(), times), 0);
  }
}

TEST(ServerStopStress, StopSignalsDuringWebAndDirectoryCrawlsEndWithStatusZero) {
  JavaServerProcess server;
  server.PlaceParsers();
  server.WriteServerXml("<ToveldServer></ToveldServer>");
  HttpResponder site;
  const std::string files = server.root().Child("files");
  std::filesystem::create_directories(files);
  for (int i = 0; i < kFiles; ++i) {
    WriteWholeFile(files + Format("/file%d.txt", i), Format("Text file %d of the tree crawled at each start.", i));
  }

  // The collection with the directory crawler, and each round's web
  // crawler, made by this process while the server is down. Each crawls at
  // once when the server loads its schedule; this process's own scheduler
  // starts nothing and goes with its work once the collection is ready.
  std::filesystem::create_directories(server.root().Child("collections"));
  const auto prepare = [&](int round, const std::string& base) {
    const ScheduledCollectionLookupScope noCrawlsHere([](const WString&) { return Ref<Collection>(); });
    const TreeFolders folders(server);
    CrawlerManager::Instance();
    {
      CollectionManagerImpl manager;
      Ref<Collection> collection = round == 1 ? manager.CreateCollection(u"Stops", u"")
                                              : manager.GetCollection(u"Stops");
      if (round == 1) {
        collection->SetLogLevel(2);
        Ref<ICrawler> dir = collection->CreateCrawler(1, u"files");
        dynamic_cast<IDirCrawler&>(*dir).SetRootDirectory(UTF8ToWide(files));
        dir->AddCrawlSchedule(3, 60, 0, 0);
      } else {
        collection->DeleteCrawler(UTF8ToWide(Format("site%d", round - 1)));
      }
      Ref<ICrawler> web = collection->CreateCrawler(0, UTF8ToWide(Format("site%d", round)));
      auto& webCrawler = dynamic_cast<IWebCrawler&>(*web);
      webCrawler.SetRootURL(site.Url(base));
      webCrawler.SetHTTPConnectionTimeout(600);
      web->AddCrawlSchedule(3, 60, 0, 0);
    }
    Scheduler::Destroy();
  };
  const std::string collectionLog = server.root().Child("collections/Stops/Stops.log");

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string base = ScriptSite(site, round);
    prepare(round, base);
    Touch(files, 1000000 + round);
    server.Start();
    // The directory crawl has started and the web crawl waits for the
    // stalled page.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < end &&
           (Occurrences(ReadWholeFile(collectionLog), kDirectoryStarted) < round ||
            RequestsFor(site, base + "stall") == 0)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string log = ReadWholeFile(collectionLog);
    ASSERT_EQ(Occurrences(log, kDirectoryStarted), round);
    ASSERT_EQ(RequestsFor(site, base + "stall"), 1) << [&] {
      std::string paths;
      for (const HttpResponder::Request& request : site.Requests()) paths += request.path + " ";
      return paths;
    }();
    EXPECT_EQ(Occurrences(log, kDirectoryEnded), round - 1) << "the directory crawl ended before the signal";
    EXPECT_EQ(server.Stop(), 0) << ReadWholeFile(server.root().Child("stdout.stderr"));
  }
}

}  // namespace
}  // namespace Toveld
