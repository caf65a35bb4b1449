// Which indexed keys a walked file's key stands for.
#include "crawlers/directory/DirWalk.h"

#include <gtest/gtest.h>

namespace Toveld {
namespace {

WString Key(WStringView path, WStringView time) {
  WString key(path);
  key.push_back(DirWalk::kKeySeparator);
  key.append(time);
  return key;
}

// A key of the same path at another time is the same file; so is one that
// an index written before capitals outside ASCII were lower-cased holds
// with such capitals kept, and that a walk therefore replaces.
TEST(DirWalkStepTest, KeysOfTheSamePathAtAnyTimeAreOfTheSameFile) {
  const WString path = WString(u"docs") + DirWalk::kKeySeparator + u"/tmp/tree/\u00E4rger.txt";
  DirWalkStep step;
  step.kind = DirWalkStep::Kind::kFile;
  step.key = Key(path, u"5212345");
  step.pathLength = path.size();
  const WString folded = WString(u"docs") + DirWalk::kKeySeparator + u"/tmp/tree/\u00C4rger.txt";
  const WString other = WString(u"docs") + DirWalk::kKeySeparator + u"/tmp/tree/\u00F6rger.txt";
  EXPECT_TRUE(step.IsKeyOfSameFile(step.key));
  EXPECT_TRUE(step.IsKeyOfSameFile(Key(path, u"5299999")));
  EXPECT_TRUE(step.IsKeyOfSameFile(Key(folded, u"5212345")));
  EXPECT_FALSE(step.IsKeyOfSameFile(Key(other, u"5212345")));
  EXPECT_FALSE(step.IsKeyOfSameFile(Key(path + u"x", u"5212345")));
  EXPECT_FALSE(step.IsKeyOfSameFile(path));
}

}  // namespace
}  // namespace Toveld
