// CompilationCorpus: a small collection for query compilation tests: a few
// documents with attributes, a title field and topic levels over a real
// partitioned index, the topic tree of its folder, and the walk that
// compiles a tree on every partition and names the documents it yields.
//
//   http://t/1  "The quick brown fox jumps over the lazy dog."  title "quick brown fox"
//               author Smith, subject "Fast Animals", price 5, colour Red,
//               topics Root / Sports / Football
//   http://t/2  "A lazy cat sleeps in the sun."
//               author "John Smith", price 10, pages 300,
//               topics Root / Sports / Football / Cup Finals
//   http://t/3  "Brown dogs and quick cats."  title "Brown dogs"
//               subject "Slow Animals", price 20, topics Root / Sports
//   http://t/4  "The river jumped over lazy banks."  colour Blue
//   http://t/5  "Penguins waddle near to icy shores."
//   http://t/6  "Penguins swim near icy blue water."
//
// Topic tree: 1 Sports (under the root), 2 Football (under 1), 3 Cup Finals
// (under 2). Attributes as the index knows them: author, colour and the
// topic levels indexed whole, subject indexed by tokens, price sortable,
// pages neither. The query side's definitions (`queryAttributes`) lack
// colour, as after its definition was deleted: its terms stay in the index.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "runtime/Ref.h"
#include "search/CollectionSearch.h"
#include "search/query/QueryNode.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {

class CompilationCorpus {
 public:
  // The documents go into `partitions` partitions; each set of six is
  // flushed in `segments` parts (so a one-partition index has that many
  // segments). `copies` sets of the documents are added, the URLs of copy c
  // > 0 ending in "/c<c>".
  CompilationCorpus(int32_t partitions, int32_t segments, int32_t copies = 1);

  // The URLs of the documents that `node` yields under `queryType`,
  // compiled and walked partition by partition. `noiseWords` is the
  // collection's index-noise-words setting given to the compiler.
  std::set<std::string> Matches(const QueryNode* node, int32_t queryType, bool noiseWords = true);

  // The partitions' indexes.
  Ref<IIndex> Partition(int32_t i);
  int32_t PartitionCount();
  // The URL of partition-local document `document`.
  static std::string UrlOf(const Ref<IIndex>& partition, int32_t document);

  TestSearchHost host;
  TestAttributeManager queryAttributes;
  std::unique_ptr<CollectionSearch> search;

 private:
  void AddDocument(const WString& text, const WString& url, const std::vector<std::pair<WString, WString>>& attributes,
                   WStringView title);
};

// Tree builders for tests.
Ref<QueryNode> Word(const WString& text);
Ref<QueryNode> Quoted(const WString& text);
Ref<QueryNode> Node(int32_t type, std::initializer_list<Ref<QueryNode>> children, int32_t parameter = 0);
// [attribute word, operator, value]
Ref<QueryNode> Comparison(const WString& attribute, const WString& op, Ref<QueryNode> value);

}  // namespace Toveld::Testing
