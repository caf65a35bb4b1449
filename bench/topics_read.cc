// Reading a collection's topics.xml into its topic tree, as a collection
// does when it opens: a flat file of N topics under the root (2,500 and
// 10,000), a file of 100 topics under each of N / 100 parents, and a
// hostile file of 20,000 Topic elements none of which is closed.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "runtime/FSDirectory.h"
#include "search/topics/TopicsImpl.h"
#include "tests/support/TempFolder.h"

namespace {

using Toveld::TempFolder;

std::string Topic(int id, int parent) {
  return "<Topic id=\"" + std::to_string(id) + "\"><Name>Topic " + std::to_string(id) + "</Name><SuperTopic>" +
         std::to_string(parent) + "</SuperTopic></Topic>\n";
}

// Reads the file `body` makes, once per iteration, in a folder of its own.
void ReadTopics(benchmark::State& state, const std::string& body) {
  TempFolder folder;
  std::ofstream(folder.Child("topics.xml"), std::ios::binary) << body;
  const Toveld::Ref<Toveld::Directory> directory = Toveld::MakeRef<Toveld::FSDirectory>(folder.WidePath(), false);
  for (auto _ : state) {
    auto tree = Toveld::MakeRef<Toveld::TopicsImpl>(directory);
    benchmark::DoNotOptimize(tree->FindTopic(1));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FlatTopics(benchmark::State& state) {
  std::string body = "<Topics Root=\"All\">\n";
  for (int id = 1; id <= state.range(0); ++id) body += Topic(id, 0);
  ReadTopics(state, body + "</Topics>\n");
}

void BM_NestedTopics(benchmark::State& state) {
  std::string body = "<Topics Root=\"All\">\n";
  const int parents = static_cast<int>(state.range(0) / 100);
  for (int p = 1; p <= parents; ++p) body += Topic(p, 0);
  for (int id = parents + 1; id <= state.range(0); ++id) body += Topic(id, 1 + id % parents);
  ReadTopics(state, body + "</Topics>\n");
}

void BM_UnclosedTopics(benchmark::State& state) {
  std::string body = "<Topics>\n";
  for (int i = 0; i < state.range(0); ++i) body += "<Topic id=\"" + std::to_string(i + 1) + "\">\n";
  ReadTopics(state, body);
}

BENCHMARK(BM_FlatTopics)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedTopics)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedTopics)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
