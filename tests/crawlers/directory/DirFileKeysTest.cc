// A file's keys and what an indexed key says of the file.
#include "crawlers/directory/DirFileKeys.h"

#include <gtest/gtest.h>

#include "runtime/SortableNumbers.h"

namespace Toveld {
namespace {

using Match = DirFileKeys::Match;

constexpr WChar kSeparator = DirFileKeys::kKeySeparator;

WString Key(WStringView path, WStringView time) {
  WString key(path);
  key.push_back(kSeparator);
  key.append(time);
  return key;
}

// The key has the time to the nanosecond; the key releases before gave the
// file had whole seconds, and still stands for it. A key of the same path
// at another time is the file changed; so is one that an index written
// before capitals outside ASCII were lower-cased holds with such capitals
// kept.
TEST(DirFileKeysTest, KeysOfThePathStandForTheFileAtTheirTime) {
  const WString prefix = u"docs";
  const WString path = prefix + kSeparator + u"/tmp/tree/\u00E4rger.txt";
  const DirFileKeys keys(prefix, path, {1766000000, 100000000});
  const WString seconds = SortableIntText(1766000000);
  EXPECT_EQ(keys.Key(), Key(path, seconds + u".100000000"));
  EXPECT_EQ(keys.Legacy(), Key(path, seconds));
  EXPECT_EQ(keys.Placed(), keys.Key());
  EXPECT_TRUE(keys.LongPath().empty());
  EXPECT_EQ(DirFileKeys(prefix, path, {1766000000, 900000000}).Key(), Key(path, seconds + u".900000000"));
  EXPECT_EQ(DirFileKeys(prefix, path, {1766000000, 7}).Key(), Key(path, seconds + u".000000007"));

  const WString folded = prefix + kSeparator + u"/tmp/tree/\u00C4rger.txt";
  const WString other = prefix + kSeparator + u"/tmp/tree/\u00F6rger.txt";
  const struct {
    WString value;
    Match match;
  } cases[] = {
      {keys.Key(), Match::kThis},
      {WString(keys.Legacy()), Match::kThis},
      {Key(path, seconds + u".900000000"), Match::kChanged},
      {Key(path, u"5299999"), Match::kChanged},
      {Key(folded, seconds), Match::kChanged},
      {Key(other, seconds), Match::kOther},
      {Key(path + u"x", seconds), Match::kOther},
      // A file of a folder that had the file's name.
      {Key(path + kSeparator + u"inner.txt", seconds), Match::kOther},
      {path, Match::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(keys.Compare(c.value), c.match);
}

// A path too long for the index has the long form, the same from one crawl
// to the next; near the bound only the key with its nanoseconds is long,
// and the legacy key keeps its place among the others.
TEST(DirFileKeysTest, LongPathsTakeTheLongFormEachKeyByItsOwnLength) {
  const WString prefix = u"docs";
  const WString rangePrefix = prefix + kSeparator;
  const WString seconds = SortableIntText(1766000000);
  const size_t bound = DirFileKeys::kMaxKeyLength;

  const WString far = rangePrefix + WString(bound, u'f');
  const DirFileKeys longKeys(prefix, far, {1766000000, 5});
  EXPECT_TRUE(DirFileKeys::IsLongKey(longKeys.Key(), rangePrefix));
  EXPECT_TRUE(DirFileKeys::IsLongKey(longKeys.Legacy(), rangePrefix));
  EXPECT_TRUE(longKeys.Placed().empty());
  EXPECT_EQ(DirFileKeys::PathPart(longKeys.Key()), longKeys.LongPath());
  EXPECT_EQ(DirFileKeys::PathPart(longKeys.Legacy()), longKeys.LongPath());
  EXPECT_LE(longKeys.Key().size(), bound);
  EXPECT_EQ(DirFileKeys(prefix, far, {1766000000, 5}).Key(), longKeys.Key());
  EXPECT_EQ(longKeys.CompareLong(WString(longKeys.Legacy())), Match::kThis);
  EXPECT_EQ(longKeys.CompareLong(DirFileKeys(prefix, far, {1766000001, 5}).Key()), Match::kChanged);

  const WString near = rangePrefix + WString(bound - rangePrefix.size() - 1 - seconds.size() - 5, u'n');
  const DirFileKeys nearKeys(prefix, near, {1766000000, 5});
  EXPECT_TRUE(DirFileKeys::IsLongKey(nearKeys.Key(), rangePrefix));
  EXPECT_FALSE(DirFileKeys::IsLongKey(nearKeys.Legacy(), rangePrefix));
  EXPECT_EQ(nearKeys.Legacy(), Key(near, seconds));
  EXPECT_EQ(nearKeys.Placed(), nearKeys.Legacy());
  EXPECT_EQ(nearKeys.Compare(Key(near, SortableIntText(1700000000))), Match::kChanged);
}

}  // namespace
}  // namespace Toveld
