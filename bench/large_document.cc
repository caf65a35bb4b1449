// large_document: the memory and time of indexing one document larger than
// the bound on what a document gives the index (kDocumentBytesBound), as
// the server's directory crawl indexes it: the figure behind the bound's
// stated cost in memory.
//
//   large_document MEGABYTES OUT_DIR [--html]
//
// Writes OUT_DIR/tree/large.txt (with --html, large.html: the same words
// in paragraphs of a page), MEGABYTES MB of lines of words drawn from a
// vocabulary of 50,000 (as logs, dumps and exports hold them), then crawls
// OUT_DIR/tree with a directory crawler into a new collection in
// OUT_DIR/Large, on the server's parser map, up to the crawl's end (the
// collection optimized). Output:
//   bytes B bound B0 documents D seconds S rss_mb R peak_mb P growth_mb G growth_per_bound X
// R is the process's resident memory just before the crawl starts, P its
// peak during the crawl (VmHWM, reset before it), G = P - R, and X = G
// over the bound in the same unit: the multiple of the bound that indexing
// the document cost.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "bench/support/BenchMain.h"
#include "bench/support/ServerParsers.h"
#include "collections/CollectionManagerImpl.h"
#include "crawlers/CrawlerManager.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "parsers/DocParser.h"
#include "parsers/ParserContract.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "tests/support/ManagerTree.h"

namespace {

using namespace Toveld;
using Clock = std::chrono::steady_clock;

int Usage() {
  std::cerr << "usage: large_document MEGABYTES OUT_DIR [--html]\n";
  return 2;
}

// The value of the line "NAME: N kB" of /proc/self/status, in bytes.
int64_t StatusBytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) return std::stoll(line.substr(name.size() + 1)) * 1024;
  }
  throw std::runtime_error("no " + name + " in /proc/self/status");
}

// Resets the peak resident memory (VmHWM) to the memory resident now.
void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  if (!clear) throw std::runtime_error("cannot reset the peak memory through /proc/self/clear_refs");
}

// `bytes` bytes of lines of words from a fixed vocabulary, the same for
// every run.
void WriteWords(const std::filesystem::path& file, int64_t bytes, bool html) {
  constexpr const char* kSyllables[] = {"ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "den", "var",
                                        "sol", "qui", "ber", "ant", "el", "or", "is", "um", "fa", "go"};
  constexpr uint32_t kVocabulary = 50000;
  std::ofstream out(file, std::ios::binary);
  if (html) out << "<html><head><title>Large</title></head><body>\n";
  uint64_t state = 88172645463325252ull;
  int64_t written = 0;
  std::string line;
  while (written < bytes) {
    line.clear();
    if (html) line += "<p>";
    while (line.size() < 80) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      // Frequent words more often, as in text: the square of a uniform draw.
      const uint64_t draw = state % kVocabulary;
      uint32_t word = static_cast<uint32_t>(draw * draw / kVocabulary);
      do {
        line += kSyllables[word % 20];
        word /= 20;
      } while (word != 0);
      line += ' ';
    }
    line += '\n';
    out << line;
    written += static_cast<int64_t>(line.size());
  }
  if (html) out << "</body></html>\n";
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

int Run(int64_t megabytes, const std::filesystem::path& out, bool html) {
  std::filesystem::remove_all(out);
  const std::filesystem::path tree = out / "tree";
  std::filesystem::create_directories(tree);
  const std::filesystem::path file = tree / (html ? "large.html" : "large.txt");
  WriteWords(file, megabytes << 20, html);
  const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(file));

  Testing::ManagerTree server;
  InstallServerParsers(server, FENNICK_PATH, PARSERS_XML_PATH);
  CrawlerManager::Instance();
  double seconds = 0;
  int64_t before = 0;
  int64_t peak = 0;
  int32_t documents = 0;
  {
    std::optional<CollectionManagerImpl> manager(std::in_place);
    Ref<Collection> collection = manager->CreateCollection(u"Large", UTF8ToWide(out.string()));
    Ref<ICrawler> crawler = collection->CreateCrawler(kDirCrawlerType, u"tree");
    static_cast<IDirCrawler&>(*crawler).SetRootDirectory(UTF8ToWide(tree.string()));

    ResetPeakMemory();
    before = StatusBytes("VmRSS");
    const Clock::time_point start = Clock::now();
    crawler->Start(true);
    while (crawler->GetStatus() != CRAWLER_STOPPED) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peak = StatusBytes("VmHWM");
    documents = collection->GetNumberOfDocuments(kLanguageAll);
    crawler = nullptr;
    collection = nullptr;
  }
  DocParser::Instance().ResetForTesting();
  const double mb = 1 << 20;
  std::cout << Format(
      "bytes %I64d bound %I64d documents %d seconds %.2f rss_mb %.1f peak_mb %.1f growth_mb %.1f growth_per_bound "
      "%.2f\n",
      bytes, kDocumentBytesBound, documents, seconds, before / mb, peak / mb, (peak - before) / mb,
      static_cast<double>(peak - before) / static_cast<double>(kDocumentBytesBound));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--html") != 0)) return Usage();
  return RunReportingErrors("large_document", [&] {
    const int64_t megabytes = std::stoll(argv[1]);
    if (megabytes <= 0) return Usage();
    return Run(megabytes, std::filesystem::absolute(argv[2]), argc == 4);
  });
}
