// dir_recrawl: the incremental recrawl of an unchanged folder tree by the
// directory crawler, the figure that says what re-crawling a large tree
// costs beyond listing its folders and reading each entry's status.
//
//   dir_recrawl ROOT
//
// On its first run it makes ROOT/tree: 100 folders of 1000 small ".txt"
// files (100,000 files); ROOT/tree.done marks a finished tree, and a tree
// without it is made again. Each run then makes a collection with the
// collection manager in a temporary server tree, crawls ROOT/tree into it
// once through the text parser, and times an incremental recrawl of the
// unchanged tree (from Start to the crawl thread's end, the optimization
// of the collection at its end included), three times. Beside them, a bare
// walk of the same tree lists every folder and reads every entry's status
// with the calls the crawler makes (OpenedFolder: each folder opened
// relative to its parent, listed, each entry's status read relative to it)
// and nothing else, before the first recrawl and after each one. Each is timed
// in elapsed seconds and in the processor seconds of the thread that does
// it (the crawl thread, from taking its use of the collection to giving it
// back), which a busy machine disturbs far less. The figures are the
// quickest of each (the tree is in the page cache by then); the recrawl's
// time outside listing and status reading is the difference between the
// recrawl's and the bare walk's.
//
// Output:
//   tree ROOT/tree files F folders D
//   first crawl: files F seconds S files/s X
//   recrawl: files F seconds S files/s X cpu C (optimizing S in all; runs S1 S2 S3)
//   bare list+stat walk: entries E seconds S cpu C
//   recrawl outside list+stat: cpu C (P% of the recrawl's), seconds S (P%)
//   recrawl calls (3 recrawls): parses P adds A removals R value ranges V
// The last line counts what the recrawls asked of the collection and the
// parser host: an unchanged tree needs no parse, no add, no removal and
// one range of indexed values for each whole crawl. Otherwise, or when a
// recrawl's statistics do not count every file as unchanged, it says
// "FAULT" and the program ends with status 1.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "collections/CollectionImpl.h"
#include "collections/CollectionManagerImpl.h"
#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "parsers/DocParser.h"
#include "runtime/FileSystem.h"
#include "runtime/OpenedFolder.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "tests/support/ManagerTree.h"

namespace {

using namespace Toveld;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kRecrawls = 3;
constexpr int kStatistics = kDirCrawlStatistics;
enum { kNew = 2, kUnchanged = 3, kChanged = 4, kDeleted = 5, kParseErrors = 9 };

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The processor time of the calling thread, in seconds.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Elapsed and processor seconds of one piece of work.
struct Timing {
  double seconds = 0;
  double cpu = 0;
};

// The quicker of each.
Timing Quicker(const Timing& a, const Timing& b) { return {std::min(a.seconds, b.seconds), std::min(a.cpu, b.cpu)}; }

int Usage() {
  std::cerr << "usage: dir_recrawl ROOT\n";
  return 2;
}

// Makes `root`/tree unless `root`/tree.done says it is complete.
void MakeTree(const std::filesystem::path& root) {
  const std::filesystem::path tree = root / "tree";
  const std::filesystem::path done = root / "tree.done";
  if (std::filesystem::exists(done)) return;
  std::filesystem::remove_all(tree);
  const char* words[] = {"river", "stone", "cloud", "paper", "glass", "timber", "copper", "meadow", "signal", "harbor"};
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::filesystem::path path = tree / Format("d%03d", folder);
    std::filesystem::create_directories(path);
    for (int file = 0; file < kFilesPerFolder; ++file) {
      const int n = folder * kFilesPerFolder + file;
      std::ofstream out(path / Format("f%05d.txt", n), std::ios::binary);
      out << "File " << n << " of the recrawl tree: the " << words[n % 10] << " and the " << words[(n / 10) % 10]
          << " by the " << words[(n / 100) % 10] << ", item " << n << ".\n";
    }
  }
  std::ofstream(done) << kFolders * kFilesPerFolder << "\n";
}

// Lists the opened `folder` and every folder under it and reads every
// entry's status, as the crawler's walk does; the entries seen.
int64_t BareWalk(const OpenedFolder& folder) {
  std::vector<WString> names;
  folder.List(names);
  int64_t entries = 0;
  for (const WString& name : names) {
    struct stat status {};
    ++entries;
    std::unique_ptr<OpenedFolder> inner;
    if (folder.Status(name, status) == 0 && S_ISDIR(status.st_mode) && folder.OpenFolder(name, inner) == 0) {
      entries += BareWalk(*inner);
    }
  }
  return entries;
}

Timing TimedBareWalk(const WString& folder, int64_t& entries) {
  const Clock::time_point start = Clock::now();
  const double cpu = ThreadCpuSeconds();
  std::unique_ptr<OpenedFolder> root;
  entries = OpenedFolder::Open(folder, root) == 0 ? BareWalk(*root) : 0;
  return {SecondsSince(start), ThreadCpuSeconds() - cpu};
}

// The collection as the crawler sees it, counting what the crawler asks of
// it and telling when the crawl thread gave its use back.
class CountingCollection final : public CrawlerCollectionInterface {
 public:
  explicit CountingCollection(CollectionImpl& collection) : collection_(collection) {}

  void RemoveDocumentsByAttribute(const WString& name, const WString& value) override {
    ++removals;
    collection_.RemoveDocumentsByAttribute(name, value);
  }
  void RemoveDocument(const WString& url) override {
    ++removals;
    collection_.RemoveDocument(url);
  }
  void SetUrlMapping(const WString& prefix, const WString& replacement) override {
    collection_.SetUrlMapping(prefix, replacement);
  }
  void Optimize(bool inBackground) override {
    const Clock::time_point start = Clock::now();
    collection_.Optimize(inBackground);
    optimizeSeconds += SecondsSince(start);
  }
  void Flush(bool inBackground) override { collection_.Flush(inBackground); }
  int32_t AddDocument(IDocumentBase* document) override {
    ++adds;
    return collection_.AddDocument(document);
  }
  Ref<Directory> GetDirectory() override { return collection_.GetDirectory(); }
  // The crawl thread takes its use first and gives it back last.
  void Acquire() override {
    crawlCpuStart_ = ThreadCpuSeconds();
    collection_.Acquire();
  }
  void Release() override {
    collection_.Release();
    const double cpu = ThreadCpuSeconds() - crawlCpuStart_;
    std::lock_guard guard(mutex_);
    crawlCpu_ = cpu;
    released_ = true;
    releasedChanged_.notify_all();
  }
  StringArrayRange GetDocumentsWithAttribute(const WString& name, const WString& start) override {
    ++valueRanges;
    return collection_.GetDocumentsWithAttribute(name, start);
  }
  LogSink* GetLogSink() override { return collection_.GetLogSink(); }
  AttributeAndFieldManager* GetAttributeAndFieldManager() override {
    return collection_.GetAttributeAndFieldManager();
  }
  WString GetName() override { return collection_.GetName(); }
  void AddCrawler(Ref<ICrawler> crawler) override { collection_.AddCrawler(std::move(crawler)); }

  void ResetCounts() {
    removals = adds = valueRanges = 0;
    optimizeSeconds = 0;
  }

  // Starts a crawl and waits for the crawl thread's end; its elapsed
  // seconds and its crawl thread's processor seconds.
  Timing Crawl(ICrawler& crawler, bool smartRecrawl) {
    {
      std::lock_guard guard(mutex_);
      released_ = false;
    }
    const Clock::time_point start = Clock::now();
    crawler.Start(smartRecrawl);
    std::unique_lock guard(mutex_);
    releasedChanged_.wait(guard, [this] { return released_; });
    return {SecondsSince(start), crawlCpu_};
  }

  std::atomic<int64_t> removals{0};
  std::atomic<int64_t> adds{0};
  std::atomic<int64_t> valueRanges{0};
  // Summed over the crawls since ResetCounts.
  double optimizeSeconds = 0;

 private:
  CollectionImpl& collection_;
  std::mutex mutex_;
  std::condition_variable releasedChanged_;
  bool released_ = false;
  double crawlCpuStart_ = 0;  // on the crawl thread
  double crawlCpu_ = 0;
};

// The text parser for ".txt" files, in the server tree's parsers folder.
void InstallTextParser(const Testing::ManagerTree& tree) {
  const std::string parsers = tree.BinDir() + "parsers/";
  std::filesystem::create_directories(parsers);
  std::filesystem::create_symlink(FENNICK_PATH, parsers + "libFennick.so");
  WriteWholeFile(tree.BinDir() + "parsers.xml",
                 "<?xml version=\"1.0\"?>\n<Parsers>\n"
                 "<MimeMap MimeType=\"text/plain\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>\n"
                 "<ExtensionMap Ext=\"txt\" MimeType=\"text/plain\"/>\n</Parsers>\n");
  DocParser::Instance().LoadParsers();
}

std::vector<int32_t> Statistics(DirCrawlerImpl& crawler) {
  std::vector<int32_t> statistics(kStatistics);
  crawler.GetCrawlStats(statistics.data());
  return statistics;
}

int Run(const std::filesystem::path& root) {
  MakeTree(root);
  const WString folder = UTF8ToWide((root / "tree").string()) + u'/';
  const int64_t files = int64_t{kFolders} * kFilesPerFolder;
  std::cout << Format("tree %s files %I64d folders %d\n", (root / "tree").string(), files, kFolders);

  Testing::ManagerTree tree;
  InstallTextParser(tree);
  int status = 0;
  {
    std::optional<CollectionManagerImpl> manager(std::in_place);
    Ref<Collection> collection = manager->CreateCollection(u"DirRecrawl", u"");
    CountingCollection counting(dynamic_cast<CollectionImpl&>(*collection));
    DirCrawlerSettings settings(u"tree");
    settings.rootDirectory = folder;
    Ref<ICrawler> made = CreateDirCrawlerWithSettings(&settings, &counting);
    auto& crawler = static_cast<DirCrawlerImpl&>(*made);

    const double first = counting.Crawl(crawler, true).seconds;
    const int32_t added = Statistics(crawler)[kNew];
    std::cout << Format("first crawl: files %d seconds %.3f files/s %.0f\n", added, first, added / first);
    if (added != files) {
      std::cout << Format("FAULT: the first crawl added %d of %I64d files\n", added, files);
      status = 1;
    }

    // Interleaved, so that both see the same state of the machine; the
    // quickest of each is the figure.
    counting.ResetCounts();
    int64_t entries = 0;
    Timing bare = TimedBareWalk(folder, entries);
    std::vector<double> runs;
    Timing recrawl{1e9, 1e9};
    int64_t parses = 0;
    bool recognised = true;
    for (int run = 0; run < kRecrawls; ++run) {
      const Timing timing = counting.Crawl(crawler, true);
      runs.push_back(timing.seconds);
      recrawl = Quicker(recrawl, timing);
      bare = Quicker(bare, TimedBareWalk(folder, entries));
      const std::vector<int32_t> statistics = Statistics(crawler);
      // A parse ends in an add (a document) or a parsing error (none).
      parses += statistics[kParseErrors];
      recognised = recognised && statistics[kUnchanged] == files && statistics[kNew] == 0 &&
                   statistics[kChanged] == 0 && statistics[kDeleted] == 0;
    }
    parses += counting.adds;
    std::cout << Format("recrawl: files %I64d seconds %.3f files/s %.0f cpu %.3f", files, recrawl.seconds,
                        files / recrawl.seconds, recrawl.cpu)
              << Format(" (optimizing %.3f in all; runs %.3f %.3f %.3f)\n", counting.optimizeSeconds, runs[0],
                        runs[1], runs[2])
              << Format("bare list+stat walk: entries %I64d seconds %.3f cpu %.3f\n", entries, bare.seconds, bare.cpu)
              << Format("recrawl outside list+stat: cpu %.3f (%.1f%% of the recrawl's), seconds %.3f (%.1f%%)\n",
                        recrawl.cpu - bare.cpu, 100 * (recrawl.cpu - bare.cpu) / recrawl.cpu,
                        recrawl.seconds - bare.seconds, 100 * (recrawl.seconds - bare.seconds) / recrawl.seconds)
              << Format("recrawl calls (%d recrawls): parses %I64d adds %I64d removals %I64d value ranges %I64d\n",
                        kRecrawls, parses, counting.adds.load(), counting.removals.load(),
                        counting.valueRanges.load());
    if (!recognised || parses != 0 || counting.removals != 0 || counting.valueRanges != kRecrawls) {
      std::cout << "FAULT: a recrawl of the unchanged tree did more than recognise every file\n";
      status = 1;
    }
    made = nullptr;
    collection = nullptr;
  }
  DocParser::Instance().ResetForTesting();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Usage();
  return RunReportingErrors("dir_recrawl", [&] { return Run(std::filesystem::absolute(argv[1])); });
}
