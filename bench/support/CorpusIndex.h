// CorpusIndex: what the corpus benchmarks set up around the index manager
// of a text corpus, and how a corpus file becomes a document.
//
// The corpus is every ".txt" file under a folder, in sorted path order.
// Each file is one document: "__url" the file's path, "__title" its first
// line, the whole file (UTF-8) as text, language 0. The index lives in
// OUT_DIR/partition0 .. OUT_DIR/partition<N-1>.
//
//   CorpusIndex corpus(out, partitions, true);
//   IndexManager manager(&corpus.settings, corpus.pool);
//   manager.OpenPartitions(corpus.partitionPaths);
//   for (const auto& file : ListCorpusFiles(dir)) AddCorpusFile(manager, file, bytes);
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "index/IndexSettings.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "index/partition/IndexManager.h"
#include "runtime/Text.h"
#include "runtime/ThreadPoolThread.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {

class CorpusIndex {
 public:
  // Loads the language processors from the build, defines "__url"
  // (searchable) and "__title", creates `out` and names its `partitions`
  // partition folders, emptying each when `empty`, and starts a pool of
  // `poolThreads` threads (0: `partitions` + 2).
  CorpusIndex(const std::string& out, int partitions, bool empty, uint32_t poolThreads = 0);

  LanguageProcessorTable languages;
  TestAttributeManager attributes;
  IndexSettings settings;
  std::vector<WString> partitionPaths;
  SharedThreadPool pool;
};

// The corpus's ".txt" files under `corpus`, in sorted path order.
std::vector<std::filesystem::path> ListCorpusFiles(const std::string& corpus);

// Adds `file` as a document through `manager`; whether the index accepted
// it. `bytes` is the file's size either way. A document the index did not
// accept is released.
bool AddCorpusFile(IndexManager& manager, const std::filesystem::path& file, uint64_t& bytes);

// Adds every corpus file under `corpus` through `manager`.
void AddCorpus(IndexManager& manager, const std::string& corpus);

}  // namespace Toveld
