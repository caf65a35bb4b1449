// dir_crawl: the first crawl of a folder tree by the directory crawler, as
// the server runs it, the figure that says how fast a tree of files fills a
// new collection.
//
//   dir_crawl TREE OUT_DIR [--partitions N]
//
// A collection manager in a temporary server tree, with the parsers and
// the parser map (parsers.xml) the server ships, makes a new collection
// in OUT_DIR/DirCrawl (OUT_DIR emptied first) with N partitions (N
// default 1; the others in OUT_DIR/partition1 ..), and a directory crawler
// of that collection (as a client makes one: Collection::CreateCrawler)
// with TREE as its root. The crawl runs from Start to the crawl's end, the
// optimization of the collection at its end included. Output:
//   files F documents D bytes B seconds S MB/s X cpu_s Y
// F and B count the regular files under TREE and their bytes (whether or
// not a parser takes them), D the documents the collection holds after the
// crawl; X is B over S, Y the processor seconds of the whole process
// during the crawl. The collection's sorted "__url" values, one a line,
// go to OUT_DIR/urls.txt, so that two builds can be checked to index the
// same documents.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/ServerParsers.h"
#include "collections/CollectionImpl.h"
#include "collections/CollectionManagerImpl.h"
#include "crawlers/CrawlerManager.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "parsers/DocParser.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "tests/support/ManagerTree.h"

namespace {

using namespace Toveld;
using Clock = std::chrono::steady_clock;

int Usage() {
  std::cerr << "usage: dir_crawl TREE OUT_DIR [--partitions N]\n";
  return 2;
}

// The regular files under `tree` (links not followed) and their bytes.
void CountFiles(const std::filesystem::path& tree, int64_t& files, int64_t& bytes) {
  files = bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
    if (!entry.is_symlink() && entry.is_regular_file()) {
      ++files;
      bytes += static_cast<int64_t>(entry.file_size());
    }
  }
}

void WriteUrls(CrawlerCollectionInterface& collection, const std::filesystem::path& file) {
  std::vector<std::string> urls;
  StringArrayRange range = collection.GetDocumentsWithAttribute(u"__url", u"");
  for (; !(range.begin == range.end); ++range.begin) urls.push_back(ToUtf8String(*range.begin));
  std::sort(urls.begin(), urls.end());
  std::ofstream out(file, std::ios::binary);
  for (const std::string& url : urls) out << url << '\n';
}

int Run(const std::filesystem::path& tree, const std::filesystem::path& out, int partitions) {
  int64_t files = 0;
  int64_t bytes = 0;
  CountFiles(tree, files, bytes);
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);

  Testing::ManagerTree server;
  InstallServerParsers(server, FENNICK_PATH, PARSERS_XML_PATH);
  CrawlerManager::Instance();
  double seconds = 0;
  double cpu = 0;
  int32_t documents = 0;
  {
    std::optional<CollectionManagerImpl> manager(std::in_place);
    Ref<Collection> collection = manager->CreateCollection(u"DirCrawl", UTF8ToWide(out.string()));
    for (int i = 1; i < partitions; ++i) {
      collection->AddPartition(UTF8ToWide((out / ("partition" + std::to_string(i))).string()));
    }
    Ref<ICrawler> crawler = collection->CreateCrawler(kDirCrawlerType, u"tree");
    static_cast<IDirCrawler&>(*crawler).SetRootDirectory(UTF8ToWide(tree.string()));

    const Clock::time_point start = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    crawler->Start(true);
    while (crawler->GetStatus() != CRAWLER_STOPPED) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cpu = ProcessCpuSeconds() - cpuStart;

    documents = collection->GetNumberOfDocuments(kLanguageAll);
    WriteUrls(dynamic_cast<CollectionImpl&>(*collection), out / "urls.txt");
    crawler = nullptr;
    collection = nullptr;
  }
  DocParser::Instance().ResetForTesting();
  std::cout << Format("files %I64d documents %d bytes %I64d seconds %.3f MB/s %.2f cpu_s %.3f\n", files, documents,
                      bytes, seconds, bytes / seconds / 1e6, cpu);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> partitions = PartitionsOfCommandLine(argc, argv);
  if (!partitions) return Usage();
  return RunReportingErrors("dir_crawl", [&] {
    return Run(std::filesystem::absolute(argv[1]), std::filesystem::absolute(argv[2]), *partitions);
  });
}
