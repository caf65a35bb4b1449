// IndexManagerFixture: a test fixture for the index manager: the partition
// fixture's language processors, attributes and settings, a started shared
// thread pool, a capturing log installed on the test's thread (the jobs
// inherit it), partition folders in a temporary folder, and helpers that
// count what the combined index finds. Header only: it needs the test
// program's TOVELD_BIN_DIR.
#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collections/documents/Document.h"
#include "index/partition/IndexManager.h"
#include "index/DocumentFilter.h"
#include "index/PartitionInformation.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/PartitionFixture.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {

class IndexManagerFixture : public PartitionFixture {
 protected:
  IndexManagerFixture() {
    // The collection's system attribute: indexed, not tokenized.
    attributes.Define(u"__url", {.searchable = true});
    pool.Start();
  }
  ~IndexManagerFixture() override { manager.reset(); }

  // The folder of partition i (made when missing).
  WString PartitionPath(int i) {
    const std::string path = folder.Child("p" + std::to_string(i));
    std::filesystem::create_directories(path);
    return WidenLatin1(path);
  }
  std::vector<WString> PartitionPaths(int count) {
    std::vector<WString> paths;
    for (int i = 0; i < count; ++i) paths.push_back(PartitionPath(i));
    return paths;
  }
  // A new index manager over `count` partition folders.
  void OpenManager(int count) {
    manager = std::make_unique<IndexManager>(&settings, pool);
    manager->OpenPartitions(PartitionPaths(count));
  }

  // The live documents of the combined index that hold `term`.
  int CountHolding(const WString& term) {
    Ref<IIndex> index = manager->GetIndexReader();
    if (!index) return 0;
    Ref<IndexReader> reader = index->GetIndexReader();
    if (!reader) return 0;
    Ref<WordFreqStreamReader> stream =
        reader->GetWordFreqStream(term, MakeRef<DocumentFilter>(Ref<IDocumentStates>(index.get()), kDocumentLive));
    int count = 0;
    for (; !stream->end; stream->Next()) ++count;
    return count;
  }
  // The document count of every partition of the manager, in key order.
  std::vector<int32_t> Counts() {
    std::vector<PartitionInformation> information;
    manager->GetPartitionInformation(information);
    std::vector<int32_t> counts;
    for (const PartitionInformation& info : information) counts.push_back(info.numberOfDocuments);
    return counts;
  }
  // A document with `text` and `url`; the caller owns it.
  static IDocumentBase* NewDocument(const WString& text, const WString& url) {
    auto* document = new Document(text.c_str(), 0);
    document->AddStringAttribute(u"__url", url.c_str());
    return document;
  }

  TempFolder folder;
  CapturingLogSink log;
  LogSinkScope logScope{&log};
  SharedThreadPool pool{4, 1, 16, 4, 1000, 5};
  std::unique_ptr<IndexManager> manager;
};

}  // namespace Toveld::Testing
