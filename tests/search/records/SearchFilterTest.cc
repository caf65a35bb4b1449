// The process-wide source of search filters: nothing until a source is
// installed, then that source's filters, each released once by its last
// user.
#include "search/records/SearchFilter.h"
#include "search/records/SearchFilterSource.h"

#include <gtest/gtest.h>

namespace Toveld {
namespace {

// Deletes itself in Release and reports that through a counter it borrows, so the counter must
// outlive the filter.
class CountingFilter final : public ISearchFilter {
 public:
  explicit CountingFilter(int* released) : released_(released) {}
  void Release() override {
    // Counted before the delete, because released_ is itself a member of the object being
    // destroyed.
    ++*released_;
    delete this;
  }
  void SetQueryContext(int32_t) override {}
  bool AllowDocument(int32_t document) override { return document % 2 == 0; }

 private:
  int* released_;
};

class OneFilterSource final : public SearchFilterSource {
 public:
  std::shared_ptr<ISearchFilter> GetFilter(int32_t id) override {
    // Every request for id 5 makes a new filter, and other ids give null.
    return id == 5 ? ShareSearchFilter(new CountingFilter(&released)) : nullptr;
  }
  int released = 0;
};

TEST(SearchFilter, ComesFromTheInstalledSource) {
  // The setter returns the source it replaces, so null here shows that none was installed before.
  ASSERT_EQ(SetSearchFilterSource(nullptr), nullptr);
  EXPECT_FALSE(GetSearchFilter(5));

  OneFilterSource source;
  EXPECT_EQ(SetSearchFilterSource(&source), nullptr);
  {
    std::shared_ptr<ISearchFilter> filter = GetSearchFilter(5);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->AllowDocument(4));
    EXPECT_FALSE(filter->AllowDocument(3));
    std::shared_ptr<ISearchFilter> second = filter;
    // The copy in second still owns the filter, so the count stays 0 until the block ends.
    filter.reset();
    EXPECT_EQ(source.released, 0);
  }
  EXPECT_EQ(source.released, 1);
  EXPECT_FALSE(GetSearchFilter(6));
  // Uninstalled before the local source goes out of scope, which would leave a dangling pointer.
  EXPECT_EQ(SetSearchFilterSource(nullptr), &source);
  EXPECT_FALSE(GetSearchFilter(5));
}

}  // namespace
}  // namespace Toveld
