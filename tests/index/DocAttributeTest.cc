// Attribute values as results hand them out: integer reading and lookup
// by name.
#include "index/DocAttribute.h"

#include <gtest/gtest.h>

#include "index/AttributeAndFieldManager.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// Checks that integer reading skips leading spaces, takes a sign, stops at the first other
// character and caps at INT32_MAX, and that lookup by name returns the first match.
TEST(DocAttribute, GetValueAsIntReadsTheLeadingNumber) {
  const std::pair<const char16_t*, int32_t> cases[] = {
      {u"12ab", 12}, {u"x", 0}, {u"  -7", -7}, {u"+5", 5}, {u"", 0}, {u"99999999999", INT32_MAX},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(DocAttribute(u"n", value, kAttributeInteger).GetValueAsInt(), expected) << ToUtf8String(value);
  }
}

TEST(FindDocAttribute, LowerCasesTheNameButNotTheStoredOnes) {
  const std::vector<Ref<DocAttribute>> attributes{
      MakeRef<DocAttribute>(u"__URL", u"stored in capitals", kAttributeString),
      MakeRef<DocAttribute>(u"__url", u"http://a/", kAttributeString),
      MakeRef<DocAttribute>(u"__url", u"second", kAttributeString),
  };
  // The name becomes "__url", so the first entry is passed over and the second is found.
  Ref<DocAttribute> found = FindDocAttribute(attributes, u"__URL");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->value, u"http://a/");
  // Stored names are not folded, so an entry held in capitals cannot be found.
  EXPECT_FALSE(FindDocAttribute({attributes[0]}, u"__URL"));
  EXPECT_FALSE(FindDocAttribute(attributes, u"__title"));
}

}  // namespace
}  // namespace Toveld
