// The search filter registry: what filters.xml registers and logs, and the
// pool of instances that searches borrow (over .NET filters on a fake host,
// whose instances answer).
#include "collections/filters/SearchFilters.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collections/filters/DotNetSearchFilter.h"
#include "runtime/ErrorCodes.h"
#include "tests/collections/filters/FakeDotNetHost.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// How often `text` occurs in `log`.
int Occurrences(const std::string& log, const std::string& text) {
  int count = 0;
  // The search resumes after the whole match, so overlapping matches count once: "aa" occurs once
  // in "aaa". `text` must not be empty, or the position would never advance.
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
  return count;
}

class SearchFiltersTest : public ::testing::Test {
 protected:
  // The registry and the .NET runtime state belong to the process, so without these resets one
  // test's filters would reach the next. TearDown runs before the members are destroyed, so the
  // fake host is still installed here.
  void TearDown() override {
    filters().ResetForTesting();
    DotNetSearchFilter::ResetForTesting();
  }

  // Writes filters.xml with `body` inside its root element and reads it;
  // the general log lines of that reading go to loadLog_.
  void LoadFiltersXml(const std::string& body) {
    SearchFilters& registry = filters();  // has read what was there before
    WriteWholeFile(server_.BinDir() + "filters.xml", "<?xml version=\"1.0\"?>\n<Filters>\n" + body + "</Filters>\n");
    // Measured after the registry's first reading and before Reload, so that substr leaves just
    // the lines of this reload.
    const size_t before = server_.GeneralLogLines().size();
    registry.Reload();
    loadLog_ = server_.GeneralLogLines().substr(before);
  }
  std::vector<SearchFilterInfo> Available() {
    // The stale entry shows that the call replaces the vector's content: if it only appended, 99
    // would turn up in every comparison.
    std::vector<SearchFilterInfo> available{{99, u"stale", u""}};
    filters().GetAvailableSearchFilters(available);
    return available;
  }
  SearchFilters& filters() { return SearchFilters::Instance(); }

  ScopedServerTree server_;
  CapturingLogSink log_;
  // The scope holds the address of log_, so log_ has to be declared before it and thereby outlive
  // it.
  LogSinkScope logScope_{&log_};
  FakeDotNetHost host_;
  std::string loadLog_;
};

TEST_F(SearchFiltersTest, FiltersXmlAsTheFileWritesIt) {
  // Filters nested in another element count too. The first Location alone decides: 9 fails
  // although its second one is complete, while 10 passes because Other is no Location. Where both
  // Jar and Assembly are given, as in 8, Jar wins. "12abc" reads as 12.
  LoadFiltersXml(R"(
    <Filter FilterID="7" Name="First seven"><Location Assembly="A1" Class="C1"/></Filter>
    <Group>
      <Filter FilterID="7" Name="Second seven" Description="later"><Location Assembly="A2" Class="C2"/></Filter>
    </Group>
    <Filter FilterID="8" Name="Both"><Location Jar="b.jar" Assembly="B" Class="b.B"/></Filter>
    <Filter FilterID="9" Name="First lacks class"><Location Jar="x.jar"/><Location Jar="y.jar" Class="y.Y"/></Filter>
    <Filter FilterID="10" Name="First counts"><Other/><Location Assembly="Z" Class="Z.Z"/><Location/></Filter>
    <Filter FilterID="12abc" Name="Twelve"><Location Assembly="T" Class="T.T"/></Filter>
    <Filter Name="No id"><Location Assembly="N" Class="N"/></Filter>
    <Filter FilterID="13"><Location Assembly="N" Class="N"/></Filter>
    <Filter/>
    <Filter FilterID="14" Name="Bare location"><Location/></Filter>
    <Filter FilterID="15" Name="No location"/>
    <Filter FilterID="16" Name="Neither"><Location Class="K"/></Filter>
)");
  // "Found" is logged before the Location is checked, so a rejected filter such as 14 has that
  // line and then its reason. A tag without an id or name gets no "Found" line.
  EXPECT_EQ(loadLog_,
            "Found Search Filter Name=First seven ID=7\n"
            "Creating .NET based Filter Name=First seven ID=7 Location=A1 Class=C1\n"
            "Found Search Filter Name=Second seven ID=7\n"
            "Creating .NET based Filter Name=Second seven ID=7 Location=A2 Class=C2\n"
            "Found Search Filter Name=Both ID=8\n"
            "Creating Java based Filter Name=Both ID=8 Location=b.jar Class=b.B\n"
            "Found Search Filter Name=First lacks class ID=9\n"
            "Missing Class Attribute for Filter First lacks class\n"
            "Found Search Filter Name=First counts ID=10\n"
            "Creating .NET based Filter Name=First counts ID=10 Location=Z Class=Z.Z\n"
            "Found Search Filter Name=Twelve ID=12\n"
            "Creating .NET based Filter Name=Twelve ID=12 Location=T Class=T.T\n"
            "Missing FilterID or Name Attribute for Filter tag in filters.xml.  Skipping.\n"
            "Missing FilterID or Name Attribute for Filter tag in filters.xml.  Skipping.\n"
            "No attributes specified for Filter tag in filters.xml.  Skipping.\n"
            "Found Search Filter Name=Bare location ID=14\n"
            "Missing Location Attributes for Filter Bare location\n"
            "Found Search Filter Name=No location ID=15\n"
            "Missing Location Attributes for Filter No location\n"
            "Found Search Filter Name=Neither ID=16\n"
            "Missing Jar or Assembly Attribute for Filter Neither\n");
  // Filters 9, 14, 15 and 16 were found but not registered. The second 7 replaces the first along
  // with its name and description, and 8 is listed although it cannot be made.
  EXPECT_EQ(Available(), (std::vector<SearchFilterInfo>{{7, u"Second seven", u"later"},
                                                        {8, u"Both", u""},
                                                        {10, u"First counts", u""},
                                                        {12, u"Twelve", u""}}));

  // The later 7 is the one made; 8 is a Java filter, which without a VM
  // cannot be made: asking for it raises why, each time.
  std::shared_ptr<ISearchFilter> seven = filters().GetFilter(7);
  ASSERT_TRUE(seven);
  // A single entry also shows that loading and listing made no .NET object; the first GetFilter
  // does.
  EXPECT_EQ(host_.objects, std::vector<std::u16string>{u"A2/C2"});
  const std::string unmade = "Can't create object b.B in jar " + server_.BinDir() + "filters/b.jar: no Java VM runs";
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(Testing::ErrorCodeOf([&] { filters().GetFilter(8); }), kErrorSearchFilterUnavailable);
  }
  // Two lines for two attempts: the failure is not remembered, and the second request tries again.
  EXPECT_EQ(Occurrences(server_.GeneralLogLines(), unmade + "\n"), 2);
  // A rejected filter is like an unknown id: the result is null, whereas the registered but
  // unmakeable 8 raises an error.
  EXPECT_FALSE(filters().GetFilter(9));
}

TEST_F(SearchFiltersTest, WithoutFiltersXmlThereAreNoFilters) {
  EXPECT_TRUE(Available().empty());
  EXPECT_FALSE(filters().GetFilter(1));
  EXPECT_TRUE(Available().empty());
  // The message stands once after three calls, so an empty result does not cause another reading.
  EXPECT_EQ(server_.GeneralLogLines(), "No search filters found.\n");
}

TEST_F(SearchFiltersTest, AParseErrorKeepsTheFiltersBeforeIt) {
  LoadFiltersXml(R"(
    <Filter FilterID="1" Name="Before"><Location Assembly="A" Class="C"/></Filter>
    <Filter FilterID="2" Name="Broken" <Location Assembly="A" Class="C"/></Filter>
    <Filter FilterID="3" Name="After"><Location Assembly="A" Class="C"/></Filter>
)");
  EXPECT_EQ(Available(), (std::vector<SearchFilterInfo>{{1, u"Before", u""}}));
  EXPECT_EQ(loadLog_,
            "Error parsing 'filters.xml' message: unterminated start tag 'Filter' (line 5, column 40)\n"
            "Found Search Filter Name=Before ID=1\n"
            "Creating .NET based Filter Name=Before ID=1 Location=A Class=C\n");
}

TEST_F(SearchFiltersTest, InstancesArePooledPerIdAndLentOneAtATime) {
  LoadFiltersXml(R"(<Filter FilterID="5" Name="Five"><Location Assembly="A" Class="C"/></Filter>)");
  std::shared_ptr<ISearchFilter> first = filters().GetFilter(5);
  std::shared_ptr<ISearchFilter> second = filters().GetFilter(5);
  std::shared_ptr<ISearchFilter> third = filters().GetFilter(5);
  // Holding all three at once is what forces three instances; a released one would be lent again.
  ASSERT_TRUE(first && second && third);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(first, third);
  EXPECT_EQ(host_.objects.size(), 3u);

  // Kept for comparing identity only, since the shared pointers are about to be dropped.
  ISearchFilter* const firstMade = first.get();
  ISearchFilter* const secondMade = second.get();
  second.reset();
  // The borrowed pointer is a temporary, so the instance is free again after this statement.
  EXPECT_EQ(filters().GetFilter(5).get(), secondMade);  // the one free instance
  first.reset();
  third.reset();
  // All three are free now, and the second was freed before the first, so the order of release
  // does not decide.
  EXPECT_EQ(filters().GetFilter(5).get(), firstMade);  // the first free in order made
  EXPECT_EQ(host_.objects.size(), 3u);
  EXPECT_FALSE(filters().GetFilter(6));
}

TEST_F(SearchFiltersTest, ReloadDropsTheFilterButNotTheInstanceInUse) {
  LoadFiltersXml(R"(<Filter FilterID="5" Name="Five"><Location Assembly="A" Class="C"/></Filter>)");
  std::shared_ptr<ISearchFilter> held = filters().GetFilter(5);
  ASSERT_TRUE(held);
  held->SetQueryContext(2);
  LoadFiltersXml(R"(<Filter FilterID="6" Name="Six"><Location Assembly="A" Class="C"/></Filter>)");
  EXPECT_FALSE(filters().GetFilter(5));
  EXPECT_EQ(Available(), (std::vector<SearchFilterInfo>{{6, u"Six", u""}}));
  EXPECT_TRUE(held->AllowDocument(4));
  // Under the fake's initial context of 1, document 3 would be allowed. Its refusal (3 % 2 is 1)
  // shows that the held instance kept context 2 across the reload.
  EXPECT_FALSE(held->AllowDocument(3));
}

// Searches on several threads borrow and drop filter 5: no instance is ever
// lent to two of them at once.
using SearchFiltersStress = SearchFiltersTest;
TEST_F(SearchFiltersStress, ConcurrentBorrows) {
  LoadFiltersXml(R"(<Filter FilterID="5" Name="Five"><Location Assembly="A" Class="C"/></Filter>)");
  std::mutex lock;
  // Current borrowers of each instance, by address; `lock` guards this map and `shared`.
  std::map<ISearchFilter*, int> holders;
  int shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        std::shared_ptr<ISearchFilter> filter = filters().GetFilter(5);
        {
          std::lock_guard guard(lock);
          // A new address starts at 0, so a sole borrower brings it to 1, and 2 means that two
          // threads hold the instance.
          if (++holders[filter.get()] > 1) ++shared;
        }
        filter->SetQueryContext(1);
        filter->AllowDocument(i);
        // The guard is destroyed before `filter`, so the count drops before the instance goes back
        // to the pool. The other way round, the next borrower could be counted as sharing it.
        std::lock_guard guard(lock);
        --holders[filter.get()];
      }
    });
  }
  // After the joins, `shared` and `holders` can be read without the lock.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(shared, 0);
  // Four threads hold at most one instance each, so a fifth would mean that a free one was passed
  // over.
  EXPECT_LE(holders.size(), 4u);
}

}  // namespace
}  // namespace Toveld
