// postings_walk: the read-path figure. Opens an index written by
// index_corpus and reads the document and frequency of every posting of
// every term, partition by partition, through each partition's index reader:
// each term's postings are opened from the term enumerator's position.
//
//   postings_walk INDEX_DIR
//
// The partitions are INDEX_DIR/partition0, partition1, ... up to the first
// missing one, opened with index_corpus's settings and then set read-only.
// Postings pass the partition's live-document filter. The time runs from
// the first partition's index reader to the end of the last walk (opening
// the partitions is not counted). Output:
//   terms T postings P seconds S postings/s X
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "index/DocumentFilter.h"
#include "index/IndexSettings.h"
#include "index/partition/PartitionManager.h"
#include "runtime/FSDirectory.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "tests/support/TestAttributeManager.h"

namespace {

using namespace Toveld;

int Usage() {
  std::cerr << "usage: postings_walk INDEX_DIR\n";
  return 2;
}

int Run(const std::string& indexDir) {
  TestAttributeManager attributes;
  attributes.Define(u"__url", {.searchable = true});
  attributes.Define(u"__title", {});
  IndexSettings settings;
  settings.AttributeManager = &attributes;

  std::vector<Ref<PartitionManager>> partitions;
  for (int i = 0;; ++i) {
    const std::string path = indexDir + "/partition" + std::to_string(i);
    if (!std::filesystem::is_directory(path)) break;
    Ref<Directory> directory = settings.System->OpenDirectory(UTF8ToWide(path.data(), path.size()));
    // The prefix and partition keys are the index manager's.
    Ref<PartitionManager> partition = MakeRef<PartitionManager>(directory, u"en", &settings, i, false);
    partition->SetReadOnly(true);
    partitions.push_back(std::move(partition));
  }
  if (partitions.empty()) {
    std::cerr << "postings_walk: no partition0 in " << indexDir << "\n";
    return 1;
  }

  int64_t terms = 0;
  int64_t postings = 0;
  uint64_t sum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const Ref<PartitionManager>& partition : partitions) {
    Ref<IIndex> index = partition->GetIndex();
    if (!index) continue;
    Ref<IndexReader> reader = index->GetIndexReader();
    if (!reader) continue;
    Ref<ISearchDocumentFilter> filter = MakeRef<DocumentFilter>(index, kDocumentLive);
    for (Ref<WordStreamReader> words = reader->GetAllWords(); !words->end; words->Next()) {
      ++terms;
      Ref<WordFreqStreamReader> stream = reader->GetCurrentWordFreqStream(*words, filter);
      for (WordFreqStreamReader& s = *stream; !s.end; s.Next()) {
        sum += static_cast<uint64_t>(s.Doc()) + static_cast<uint64_t>(s.Freq());
        ++postings;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << Format("terms %I64d postings %I64d seconds %.3f postings/s %I64d\n", terms, postings, seconds,
                      static_cast<int64_t>(postings / seconds));
  // Keeps the reads from being optimised away.
  std::cerr << "check " << sum << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Usage();
  return RunReportingErrors("postings_walk", [&] { return Run(argv[1]); });
}
