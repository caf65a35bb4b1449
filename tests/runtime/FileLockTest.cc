#include "runtime/FileLock.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

// A lock held by one object, and what a second one of the same process
// gets on the same file without waiting: locks belong to the open file, so
// they conflict within one process as between two.
TEST(FileLockTest, ASecondLockWithoutWaitingGetsWhatTheFirstAllows) {
  struct Case {
    int first;
    int second;
    bool held;
  };
  for (const Case& c : {Case{LOCK_EX, LOCK_EX | LOCK_NB, false}, Case{LOCK_EX, LOCK_SH | LOCK_NB, false},
                        Case{LOCK_SH, LOCK_EX | LOCK_NB, false}, Case{LOCK_SH, LOCK_SH | LOCK_NB, true}}) {
    TempFolder folder;
    const std::string path = folder.Child("tree.lock");
    const FileLock first(path, c.first, 0644);
    ASSERT_TRUE(first.held());
    const FileLock second(path, c.second, 0644);
    EXPECT_EQ(second.held(), c.held) << c.first << " then " << c.second;
    EXPECT_EQ(second.error(), c.held ? 0 : EWOULDBLOCK) << c.first << " then " << c.second;
  }
}

TEST(FileLockTest, TheLockGoesWithItsObjectAndTheFileStays) {
  TempFolder folder;
  const std::string path = folder.Child("tree.lock");
  std::optional<FileLock> first(std::in_place, path, LOCK_EX | LOCK_NB, 0640);
  ASSERT_TRUE(first->held());
  first.reset();
  const FileLock second(path, LOCK_EX | LOCK_NB, 0644);
  EXPECT_TRUE(second.held());
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(FileLockTest, AFileThatCannotBeOpenedGivesTheOpensError) {
  TempFolder folder;
  const FileLock missing(folder.Child("no such folder/tree.lock"), LOCK_EX | LOCK_NB, 0644);
  EXPECT_FALSE(missing.held());
  EXPECT_EQ(missing.error(), ENOENT);
}

}  // namespace
}  // namespace Toveld
