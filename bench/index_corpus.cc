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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "collections/Document.h"
#include "index/partition/IndexManager.h"
#include "index/IndexSettings.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/FSDirectory.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/TestAttributeManager.h"

namespace {

using namespace Toveld;

int Usage() {
  std::cerr << "usage: index_corpus CORPUS_DIR OUT_DIR [--partitions N]\n";
  return 2;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Run(const std::string& corpus, const std::string& out, int partitions) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  TestAttributeManager attributes;
  attributes.Define(u"__url", {.searchable = true});
  attributes.Define(u"__title", {});
  IndexSettings settings;
  settings.AttributeManager = &attributes;

  std::vector<WString> paths;
  std::filesystem::create_directories(out);
  for (int i = 0; i < partitions; ++i) {
    const std::string path = out + "/partition" + std::to_string(i);
    MakeFSDirectory(UTF8ToWide(path.data(), path.size()), true);
    paths.push_back(UTF8ToWide(path.data(), path.size()));
  }

  const uint32_t threads = static_cast<uint32_t>(partitions) + 2;
  SharedThreadPool pool(threads, 1, threads, threads, 1000, 5);
  pool.Start();
  uint64_t bytes = 0;
  int documents = 0;
  uint64_t rejectedBytes = 0;
  int rejected = 0;
  double seconds = 0;
  {
    IndexManager manager(&settings, pool);
    manager.OpenPartitions(paths);
    const auto start = std::chrono::steady_clock::now();
    for (const std::filesystem::path& file : files) {
      const std::string content = ReadFile(file);
      const WString text = UTF8ToWide(content.data(), content.size());
      const std::string pathText = file.string();
      const WString url = UTF8ToWide(pathText.data(), pathText.size());
      // The first line ends at a line break, or at the paragraph separator
      // that the UTF-8 decoding makes of two line feeds.
      const WString title = text.substr(0, text.find_first_of(u"\r\n\u2029"));
      auto* document = new Document(text.c_str(), 0);
      document->AddStringAttribute(u"__url", url.c_str());
      document->AddStringAttribute(u"__title", title.c_str());
      if (manager.AddDocument(document) == IndexManager::kAddAccepted) {
        ++documents;
        bytes += content.size();
      } else {
        ++rejected;
        rejectedBytes += content.size();
        document->Release();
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
  if (argc != 3 && argc != 5) return Usage();
  int partitions = 1;
  if (argc == 5) {
    if (std::string(argv[3]) != "--partitions") return Usage();
    partitions = std::atoi(argv[4]);
    if (partitions < 1 || partitions > IndexManager::kMaxPartitions) return Usage();
  }
  try {
    return Run(argv[1], argv[2], partitions);
  } catch (const ServerRuntimeError& e) {
    std::cerr << Format("index_corpus: %ls (%d)\n", e.message, e.code);
  } catch (const std::exception& e) {
    std::cerr << "index_corpus: " << e.what() << "\n";
  }
  return 1;
}
