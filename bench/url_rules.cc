// The web crawl's per-link work: links/s through ResolveUrl, UrlFingerprint
// and UrlFilterList::Match against the default list with all four rule
// groups on.
//
//   url_rules --benchmark_filter=<name>
//
// BM_LinksThroughRules 10^6 synthetic links found on pages of
//                      http://www.site.com: relative and absolute, 30% of
//                      them to other sites, some into the groups' folders,
//                      Domino views and queries.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "crawlers/urls/UrlFilterList.h"
#include "crawlers/urls/UrlNormalization.h"
#include "runtime/Format.h"

namespace Toveld {
namespace {

// One iteration resolves this many links, and both reported rates multiply by it.
constexpr int kLinks = 1000000;

struct Link {
  std::string base;
  std::string link;
};

// Each link takes three draws in a fixed order: the page, the kind and a number. The fixed seed
// and plain remainders, with no library distribution, give the same links on every run and
// platform; an added or moved draw changes the links after it.
std::vector<Link> MakeLinks() {
  const char* const kBases[] = {"http://www.site.com/", "http://www.site.com/docs/guide/index.html",
                                "http://news.site.com/2004/05/story.html?id=17",
                                "http://www.site.com/db.nsf/Main?OpenView"};
  const char* const kSpecial[] = {"/cgi-bin/search", "/_vti_bin/shtml.dll", "/db.nsf/Main?OpenView",
                                  "/db.nsf/Doc?OpenDocument&Collapse=2", "/scripts/run.cgi", "/page.html?x=1"};
  std::mt19937 random(7);
  std::vector<Link> links;
  links.reserve(kLinks);
  for (int i = 0; i < kLinks; ++i) {
    Link l{kBases[random() % 4], {}};
    const unsigned kind = random() % 10;
    const unsigned n = random() % 1000;
    // Kinds 0 to 2 of ten make the 30% of links to other sites. With n = 500 the link goes to
    // host15 and path 500.
    if (kind < 3) {
      l.link = Format("http://host%u.example.org/path/%u/page.html", n % 97, n);
    } else if (kind < 5) {
      l.link = Format("http://www.site.com/section%u/item%u.html", n % 13, n);
    } else if (kind < 7) {
      l.link = Format("page%u.html#part", n);
    } else if (kind < 8) {
      // Gives the resolver a parent step and a dot step to take out; from the page at the site's
      // root there is no folder above to step to.
      l.link = Format("../up/./doc%u.htm", n);
    } else if (kind < 9) {
      l.link = Format("/abs/dir%u//file%u.html", n % 7, n);
    } else {
      // n = 8 picks entry 2, the view. These links name no host, so it comes from the page and is
      // the news host for one base in four.
      l.link = kSpecial[n % 6];
    }
    links.push_back(std::move(l));
  }
  return links;
}

void BM_LinksThroughRules(benchmark::State& state) {
  // Links and rules are made before the loop, so their cost stays out of the timing.
  const std::vector<Link> links = MakeLinks();
  UrlFilterList filters;
  filters.AddDefaultFilters("http://www.site.com/", true, true, true, true);
  for (auto _ : state) {
    uint64_t accepted = 0;
    for (const Link& l : links) {
      const std::string url = ResolveUrl(l.base, l.link);
      // Nothing else reads the fingerprint, so this keeps the compiler from dropping its
      // computation.
      benchmark::DoNotOptimize(UrlFingerprint(url));
      if (filters.Match(url) != kFilterDisallow) ++accepted;
    }
    benchmark::DoNotOptimize(accepted);
  }
  state.SetItemsProcessed(state.iterations() * kLinks);
  // The total is divided by wall-clock time, because the benchmark is registered with UseRealTime.
  state.counters["links/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLinks,
                                                 benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LinksThroughRules)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
