// QueryBench: what the search benchmarks share around CollectionSearch: the
// search host of a new collection's settings over a corpus index, and the
// queries file that they and the peer programs read.
//
// A queries file holds one query a line as "W<TAB>words" (W the number of
// words). `DrawQueries` draws 200 queries each of 1, 3 and 7 words, with a
// fixed seed, from the index's words (letters only, no stop words) that
// 0.05% to 5% of the documents hold, and writes them in that form, so that
// every machine draws the same queries from the same corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/IIndex.h"
#include "index/IndexSettings.h"
#include "index/partition/IndexManager.h"
#include "runtime/Directory.h"
#include "runtime/Log.h"
#include "runtime/ThreadPoolThread.h"
#include "search/records/SearchHost.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {

struct BenchQuery {
  int words;
  std::string text;
};

// Drops every line: the figures are the search's, not the log's.
class SilentLog final : public LogSink {
 public:
  void LogV(int, std::string_view, FormatArgs) override {}
};

// A new collection's settings over a benchmark's index, but for related
// words (off unless `related`) and the limit of concurrent searches.
class BenchSearchHost final : public SearchHost {
 public:
  BenchSearchHost(IndexSettings& settings, IndexManager& manager, TestAttributeManager& attributes,
                  SharedThreadPool& pool, const std::string& folder, bool related, int32_t maxSearches);

  WString GetName() override { return u"bench"; }
  LogSink& GetLogSink() override { return log_; }
  void Acquire() override {}
  void Release() override {}
  int32_t GetMaxSearchThreads() override { return maxSearches_; }
  bool GetWantRelatedWords() override { return related_ && settings_.WantRelatedWords; }
  bool GetAutoRelatedFeedback() override { return true; }
  bool GetAllowEstimatedResultCount() override { return true; }
  bool GetUsesSentences() override { return settings_.UsesSentences; }
  bool GetIndexNoiseWords() override { return settings_.IndexNoiseWords; }
  int32_t GetMinPassageLength() override { return 50; }
  int32_t GetMaxPassageLength() override { return 300; }
  int32_t GetExtraDataSize() override { return settings_.ExtraDataSize; }
  IndexManager& GetIndexManager() override { return manager_; }
  AttributeAndFieldManager& GetAttributeManager() override { return attributes_; }
  Ref<AttributeDefinition> GetAttribute(WStringView name) override;
  void CopyUrlMappings(std::vector<UrlMapping>&) override {}
  Ref<Directory> GetDirectory() override { return directory_; }
  SharedThreadPool& GetThreadPool() override { return pool_; }

 private:
  IndexSettings& settings_;
  IndexManager& manager_;
  TestAttributeManager& attributes_;
  SharedThreadPool& pool_;
  Ref<Directory> directory_;
  SilentLog log_;
  bool related_;
  int32_t maxSearches_;
};

// Draws the queries from `index` and writes them to `path`. Throws
// std::runtime_error when the index has too few words or `path` cannot be
// written.
std::vector<BenchQuery> DrawQueries(IIndex& index, const std::string& path);

// The queries of the file at `path`; throws std::runtime_error when it
// cannot be read.
std::vector<BenchQuery> ReadQueries(const std::string& path);

// The value below which `share` of the sorted values lie (0 for none).
double Percentile(const std::vector<double>& sorted, double share);

}  // namespace Toveld
