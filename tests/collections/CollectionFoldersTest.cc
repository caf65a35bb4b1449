// Which names may become collections, and the folders collections get.
#include "collections/CollectionFolders.h"

#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::kNoError;

TEST(CollectionFoldersTest, NamesThatWouldLeaveTheBaseFolderAreRefused) {
  const WString refused[] = {
      u"",  u".", u"..", u"../x", u"a/b", u"/abs", u"a\\b", u"..\\x", u"tab\there", u"bell\x07",
      u"\x7f", WString(u"nul\0inside", 10),
  };
  for (const WString& name : refused) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(ErrorCodeOf([&] { CheckCollectionName(name); }), kErrorBadCollectionName);
  }
  const WString accepted[] = {u"x", u"My Collection", u"..x", u"a.b", u".hidden", u"caf\u00e9", u"x:y"};
  for (const WString& name : accepted) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(ErrorCodeOf([&] { CheckCollectionName(name); }), kNoError);
  }
}

TEST(CollectionFoldersTest, NewCollectionsGetTheSubFolderOfTheirNameInTheBaseOrTheDefaultFolder) {
  struct Case {
    WString base, expected;
  };
  const Case cases[] = {
      {u"", u"/srv/collections/news/"},  // no folder given: the default one
      {u"/data", u"/data/news/"},
      {u"/data/", u"/data/news/"},
      {u"/data\\", u"/data\\news/"},  // a folder a client wrote with a backslash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.base));
    EXPECT_EQ(NewCollectionFolder(c.base, u"/srv/collections/", u"news"), c.expected);
  }
  // An existing collection is listed from its folder itself.
  EXPECT_EQ(WithTrailingSeparator(u"/data/news"), u"/data/news/");
  EXPECT_EQ(WithTrailingSeparator(u"/data/news/"), u"/data/news/");
  EXPECT_EQ(WithTrailingSeparator(u"/data/news\\"), u"/data/news\\");
}

}  // namespace
}  // namespace Toveld
