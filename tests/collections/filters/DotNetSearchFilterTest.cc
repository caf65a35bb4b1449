// .NET search filters: Linux has no runtime, so every one refuses all
// documents; over a fake host, the runtime settings, the one "Filters"
// domain, and the filter failing closed on every failure code.
#include "collections/filters/DotNetSearchFilter.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/ServerDirectories.h"
#include "tests/collections/filters/FakeDotNetHost.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld {
namespace {

class DotNetSearchFilterTest : public ::testing::Test {
 protected:
  void TearDown() override { DotNetSearchFilter::ResetForTesting(); }

  static std::shared_ptr<ISearchFilter> Make(const WString& className) {
    return ShareSearchFilter(new DotNetSearchFilter(4, u"Filters.Assembly", className));
  }
  // The documents 0 to 7 that `filter` allows.
  static std::vector<int32_t> Allowed(ISearchFilter& filter) {
    std::vector<int32_t> allowed;
    for (int32_t document = 0; document < 8; ++document) {
      if (filter.AllowDocument(document)) allowed.push_back(document);
    }
    return allowed;
  }

  CapturingLogSink log_;
  LogSinkScope logScope_{&log_};
};

TEST_F(DotNetSearchFilterTest, WithoutARuntimeEveryFilterRefusesEverything) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::shared_ptr<ISearchFilter> filter = Make(u"Filters.Allow");
    filter->SetQueryContext(1);
    EXPECT_TRUE(Allowed(*filter).empty());
  }
  // Each filter tries the runtime again.
  const std::vector<CapturingLogSink::Line> lines = log_.Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.level, 1);
    EXPECT_EQ(line.text, "Can't load .NET Support Error=0x80131700");
  }
}

TEST_F(DotNetSearchFilterTest, TheRuntimeStartsOnceWithTheSettingsGiven) {
  FakeDotNetHost host;
  DotNetSearchFilter::SetRuntime(u"v4.0.30319", u"wks", 3);
  Make(u"Filters.Allow");
  Make(u"Filters.Allow");
  ASSERT_EQ(host.binds.size(), 1u);
  EXPECT_EQ(host.binds[0].version, u"v4.0.30319");
  EXPECT_EQ(host.binds[0].buildFlavor, u"wks");
  EXPECT_EQ(host.binds[0].startupFlags, 3u);
  ASSERT_EQ(host.domains.size(), 1u);
  EXPECT_EQ(host.domains[0].name, u"Filters");
  EXPECT_EQ(host.domains[0].base, ServerDirectories::Instance().GetBaseDir());
  EXPECT_EQ(host.domains[0].privatePaths, (std::vector<std::u16string>{u"filters", u"bin"}));
  EXPECT_EQ(host.objects, (std::vector<std::u16string>{u"Filters.Assembly/Filters.Allow",
                                                      u"Filters.Assembly/Filters.Allow"}));
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(DotNetSearchFilterTest, ADomainThatFailsIsTriedAgainWithEmptySettings) {
  FakeDotNetHost host;
  host.domainResult = kFakeFailure;
  std::shared_ptr<ISearchFilter> failed = Make(u"Filters.Allow");
  EXPECT_TRUE(Allowed(*failed).empty());
  host.domainResult = 0;
  std::shared_ptr<ISearchFilter> made = Make(u"Filters.Allow");
  EXPECT_EQ(Allowed(*made).size(), 8u);
  ASSERT_EQ(host.binds.size(), 2u);
  EXPECT_FALSE(host.binds[0].version.has_value());
  EXPECT_FALSE(host.binds[0].buildFlavor.has_value());
  EXPECT_EQ(host.binds[0].startupFlags, 0u);
  EXPECT_EQ(host.domains.size(), 2u);
  EXPECT_EQ(host.objects.size(), 1u);
}

TEST_F(DotNetSearchFilterTest, EveryFailureCodeRefuses) {
  FakeDotNetHost host;
  // A class that cannot be made.
  std::shared_ptr<ISearchFilter> missing = Make(u"Missing");
  EXPECT_TRUE(log_.Has(1, "Can't load .NET filter id=4.  Error=0x80070002"));
  missing->SetQueryContext(1);
  EXPECT_TRUE(Allowed(*missing).empty());

  std::shared_ptr<ISearchFilter> filter = Make(u"Filters.Modulo");
  filter->SetQueryContext(3);
  EXPECT_EQ(Allowed(*filter), (std::vector<int32_t>{0, 3, 6}));
  // AllowDocument failing leaves its answer at "allow"; the filter refuses.
  EXPECT_FALSE(filter->AllowDocument(-3));
  // SetFilterContext failing: that search sees nothing, the next one works.
  filter->SetQueryContext(-1);
  EXPECT_TRUE(Allowed(*filter).empty());
  filter->SetQueryContext(2);
  EXPECT_EQ(Allowed(*filter), (std::vector<int32_t>{0, 2, 4, 6}));
  EXPECT_EQ(log_.Lines().size(), 1u);
}

}  // namespace
}  // namespace Toveld
