// Queries of many operands, from the text to the compiled streams: each
// shape at n = 10^4 and 10n operands, so that the time per operand (the
// `operand/s` rate) shows whether a step is linear in the query's length.
// (Below 10^4 the streams of a compiled tree stay in the processor's
// caches, and the rate at n is not comparable with the one at 10n.)
//
//   query_operands_bench [--benchmark_filter=<name>]
//
// BM_Parse/<shape>/n         the lexer and parser over a chain of n
//                            operands: or, and, near, side by side, quoted
//                            texts, fields, comparisons, groups, "<typo>"
//                            terms and a "<phrase>" list.
// BM_Compile/<shape>/n       one partition's compilation of such a tree
//                            into its streams (a search takes at most 1000
//                            operands; the compiler has no bound of its
//                            own), with a phrase query's quoted text of n
//                            words and a field whose content is an or of n
//                            words; `bytes/operand` is what the compiled
//                            streams hold.
// BM_RefusedSearch/<shape>/n a whole search of n operands over a
//                            collection of 200 documents, which the bound
//                            on operands refuses (`refused` 1; a build
//                            without the bound runs it, 0): an or chain
//                            (also of 400,000 operands), a near chain, a
//                            phrase query and a filter chain.
// BM_OrdinarySearch/<query>  a whole search of a query of a few operands
//                            (boolean, phrase, a typo term, a filter), for
//                            what the steps before the streams cost one.
//
// Every shape repeats one word, so that the word bound (distinct words)
// lets each of them through: "data", which the 200 documents hold, or in
// phrases "rare", which one of them holds. A phrase is moved to its first
// match as it is compiled, and a phrase of one word repeated matches no
// document: with a word of every document, that first move would walk all
// of them, each with every operand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/HeapInUse.h"
#include "index/DocumentFilter.h"
#include "runtime/ServerRuntimeError.h"
#include "search/CollectionSearch.h"
#include "search/compile/QueryStreamCompiler.h"
#include "search/query/QueryLexer.h"
#include "search/query/QueryParser.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld {
namespace {

using Testing::TestSearchHost;

struct Shape {
  const char* name;
  const char16_t* first;
  const char16_t* link;  // repeated n - 1 times after `first`
  const char16_t* last = u"";
};

const Shape kChains[] = {
    {"or", u"data", u" or data"},
    {"and", u"data", u" and data"},
    {"near", u"data", u" near/3 data"},
    {"side_by_side", u"data", u" data"},
    {"quoted", u"\"data\"", u" or \"data\""},
    {"fields", u"title:data", u" or title:data"},
    {"comparisons", u"@year > 1", u" or @year > 1"},
    {"groups", u"(data)", u" or (data)"},
    {"typo", u"<typo>data", u" or <typo>data"},
    {"phrase_keyword", u"<phrase>(rare", u" rare", u")"},
};

WString Chain(const Shape& shape, int64_t operands) {
  WString text = shape.first;
  for (int64_t i = 1; i < operands; ++i) text += shape.link;
  return text + shape.last;
}

// 200 documents that hold "data", the first also "rare", in one partition.
TestSearchHost& Collection() {
  static TestSearchHost host(1);
  static const bool filled = [] {
    for (int i = 0; i < 200; ++i) {
      const WString number = WidenLatin1(std::to_string(i));
      host.AddDocument(u"data compression and data storage, note " + number + (i == 0 ? u" rare" : u""),
                       u"http://d/" + number);
    }
    host.Flush();
    return true;
  }();
  benchmark::DoNotOptimize(filled);
  return host;
}

// The lexer cuts list arguments with the collection's language processors.
Ref<QueryNode> Parse(const WString& text) {
  Collection();
  QueryLexer lexer(0, text.c_str());
  return QueryParser::Parse(lexer);
}

void SetOperandRate(benchmark::State& state) {
  state.counters["operand/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}

void ParseChain(benchmark::State& state, const Shape& shape) {
  const WString text = Chain(shape, state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Parse(text));
  SetOperandRate(state);
}

// Compiles `tree` under `queryType` once per iteration, and counts the
// bytes its streams hold.
void CompileTree(benchmark::State& state, const Ref<QueryNode>& tree, int32_t queryType) {
  TestSearchHost& host = Collection();
  Ref<IIndex> partition = host.Index();
  const Ref<ISearchDocumentFilter> filter = MakeRef<DocumentFilter>(Ref<IDocumentStates>(partition.get()), 1);
  const auto compile = [&] {
    QueryStreamCompiler compiler(partition, nullptr, 0, host.GetIndexNoiseWords(), host.GetAttributeManager(), filter);
    return compiler.CompileQueryStream(tree.get(), queryType);
  };
  int64_t held = 0;
  {
    const int64_t before = HeapInUse();
    const Ref<WordFreqStreamReader> stream = compile();
    held = HeapInUse() - before;
  }
  for (auto _ : state) benchmark::DoNotOptimize(compile()->end);
  SetOperandRate(state);
  state.counters["bytes/operand"] = static_cast<double>(held) / static_cast<double>(state.range(0));
}

void CompileChain(benchmark::State& state, const Shape& shape) {
  CompileTree(state, Parse(Chain(shape, state.range(0))), kQueryTypeBooleanOr);
}

void CompilePhraseQuery(benchmark::State& state) {
  auto phrase = MakeRef<QueryNode>(kQueryQuoted, 0);
  phrase->text = Chain({"", u"rare", u" rare"}, state.range(0));
  CompileTree(state, phrase, kQueryTypePhrase);
}

void CompileFieldContent(benchmark::State& state) {
  CompileTree(state, Parse(Chain({"", u"title:(data", u" or data", u")"}, state.range(0))), kQueryTypeBooleanOr);
}

// A search that the bound refuses; the query or the filter is the chain.
void RefuseSearch(benchmark::State& state, const Shape& shape, int32_t queryType, bool asFilter) {
  CollectionSearch search(Collection());
  QueryRequest request;
  request.queryType = queryType;
  request.query = asFilter ? WString(u"data") : Chain(shape, state.range(0));
  if (asFilter) request.filters = Chain(shape, state.range(0));
  bool refused = false;
  for (auto _ : state) {
    SearchResultSet results;
    try {
      search.Search(request, 1, 10, results);
      refused = false;
    } catch (const ServerRuntimeError&) {
      refused = true;
    }
  }
  SetOperandRate(state);
  state.counters["refused"] = refused ? 1 : 0;
}

// Searches `query` of `queryType` with `filters`, hits 1 to 10.
void Search(benchmark::State& state, const WString& query, int32_t queryType, const WString& filters) {
  CollectionSearch search(Collection());
  QueryRequest request;
  request.query = query;
  request.queryType = queryType;
  request.filters = filters;
  for (auto _ : state) {
    SearchResultSet results;
    benchmark::DoNotOptimize(search.Search(request, 1, 10, results));
  }
}

// n = 10^4 and 10n, in milliseconds.
void NAndTenN(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void Register() {
  for (const Shape& shape : kChains) {
    benchmark::RegisterBenchmark((std::string("BM_Parse/") + shape.name).c_str(), ParseChain, shape)->Apply(NAndTenN);
    benchmark::RegisterBenchmark((std::string("BM_Compile/") + shape.name).c_str(), CompileChain, shape)
        ->Apply(NAndTenN);
  }
  benchmark::RegisterBenchmark("BM_Compile/phrase_query", CompilePhraseQuery)->Apply(NAndTenN);
  benchmark::RegisterBenchmark("BM_Compile/field_content", CompileFieldContent)->Apply(NAndTenN);
  const struct {
    const char* name;
    Shape shape;
    int32_t type;
    bool asFilter;
  } refused[] = {
      {"or", kChains[0], kQueryTypeBooleanOr, false},
      {"near", kChains[2], kQueryTypeBooleanOr, false},
      {"phrase_query", {"", u"data", u" data"}, kQueryTypePhrase, false},
      {"filter", kChains[0], kQueryTypePlainLanguage, true},
  };
  for (const auto& r : refused) {
    benchmark::RegisterBenchmark((std::string("BM_RefusedSearch/") + r.name).c_str(), RefuseSearch, r.shape, r.type,
                                 r.asFilter)
        ->Apply(NAndTenN);
  }
  const struct {
    const char* name;
    const char16_t* query;
    int32_t type;
    const char16_t* filters = u"";
  } ordinary[] = {
      {"boolean", u"data or compression and storage", kQueryTypeBooleanOr},
      {"phrase", u"data compression and data storage", kQueryTypePhrase},
      {"quoted_and_typo", u"\"data compression\" and <typo>storag", kQueryTypeBooleanAnd},
      {"filter", u"compression", kQueryTypePlainLanguage, u"data or note"},
  };
  for (const auto& o : ordinary) {
    benchmark::RegisterBenchmark((std::string("BM_OrdinarySearch/") + o.name).c_str(), Search, WString(o.query), o.type,
                                 WString(o.filters))
        ->Unit(benchmark::kMicrosecond);
  }
  // The longest chain of the fault's report.
  benchmark::RegisterBenchmark("BM_RefusedSearch/or", RefuseSearch, kChains[0], kQueryTypeBooleanOr, false)
      ->Arg(400000)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace Toveld

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Toveld::Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
