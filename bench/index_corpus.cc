// index_corpus: the main indexing figure. Adds every ".txt" file under a
// corpus folder, in sorted path order, as one document through the index
// manager of a fresh index, flushes, and reports the rate.
//
//   index_corpus CORPUS_DIR OUT_DIR [--partitions N]
//
// Each document: "__url" the file's path, "__title" its first line, the
// whole file (UTF-8) as text, language 0. The index goes to
// OUT_DIR/partition0 .. OUT_DIR/partition<N-1> (each emptied first). The
// time runs from the first file read to the end of the flush. Output:
//   docs D bytes B seconds S docs/s X MB/s Y
//   rejected R bytes RB
//   peak resident memory M MB
// D and B count the documents the index accepted and their bytes, and the
// rates are over those; R and RB count the others (duplicate content under
// another URL, for one), whose work the index did not do.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CorpusIndex.h"
#include "index/partition/IndexManager.h"
#include "runtime/Format.h"

namespace {

using namespace Toveld;

int Usage() {
  std::cerr << "usage: index_corpus CORPUS_DIR OUT_DIR [--partitions N]\n";
  return 2;
}

int Run(const std::string& corpus, const std::string& out, int partitions) {
  const std::vector<std::filesystem::path> files = ListCorpusFiles(corpus);
  CorpusIndex index(out, partitions, true);
  uint64_t bytes = 0;
  int documents = 0;
  uint64_t rejectedBytes = 0;
  int rejected = 0;
  double seconds = 0;
  {
    IndexManager manager(&index.settings, index.pool);
    manager.OpenPartitions(index.partitionPaths);
    const auto start = std::chrono::steady_clock::now();
    for (const std::filesystem::path& file : files) {
      uint64_t size = 0;
      if (AddCorpusFile(manager, file, size)) {
        ++documents;
        bytes += size;
      } else {
        ++rejected;
        rejectedBytes += size;
      }
    }
    manager.Flush(false);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << Format("docs %d bytes %I64d seconds %.3f docs/s %.1f MB/s %.2f\n", documents,
                      static_cast<int64_t>(bytes), seconds, documents / seconds, bytes / seconds / 1e6)
            << Format("rejected %d bytes %I64d\n", rejected, static_cast<int64_t>(rejectedBytes))
            << Format("peak resident memory %d MB\n", static_cast<int32_t>(usage.ru_maxrss / 1024));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> partitions = PartitionsOfCommandLine(argc, argv);
  if (!partitions) return Usage();
  return RunReportingErrors("index_corpus", [&] { return Run(argv[1], argv[2], *partitions); });
}
