// The order of the durable replacement of a data file and its index: at no
// step may the index and the data be of different generations.
#include <gtest/gtest.h>

#include <string>

#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

// A memory directory that records its folder-changing steps and fails the
// step numbered `failAt` (1-based; 0 never), as a crash right before it
// would leave things.
class StepDirectory : public RAMDirectory {
 public:
  bool DeleteFile(const WString& name) override {
    return Step("delete " + ToUtf8String(name)) && RAMDirectory::DeleteFile(name);
  }
  bool ReplaceFile(const WString& from, const WString& to) override {
    return Step("replace " + ToUtf8String(from) + " " + ToUtf8String(to)) && RAMDirectory::ReplaceFile(from, to);
  }
  bool Sync() override { return Step("sync"); }

  std::vector<std::string> steps;
  size_t failAt = 0;

 private:
  bool Step(std::string step) {
    steps.push_back(std::move(step));
    return steps.size() != failAt;
  }
};

// "old", "new", or "none" for a missing file.
std::string Generation(Directory& dir, const WString& name) {
  if (!dir.FileExists(name)) return "none";
  return ReadAllBytes(dir, name) == Bytes{2} ? "new" : "old";
}

void Prepare(Directory& dir) {
  WriteAllBytes(dir, u"c.dup", {1});
  WriteAllBytes(dir, u"c.dup.idx", {1});
  WriteAllBytes(dir, u"c.dup.tmp", {2});
  WriteAllBytes(dir, u"c.dup.idx.tmp", {2});
}

TEST(DurableReplaceTest, PairStepsRunInTheSafeOrder) {
  Ref<StepDirectory> dir = MakeRef<StepDirectory>();
  Prepare(*dir);
  ASSERT_TRUE(dir->ReplacePairDurably(u"c.dup.tmp", u"c.dup", u"c.dup.idx.tmp", u"c.dup.idx"));
  EXPECT_EQ(dir->steps, (std::vector<std::string>{"delete c.dup.idx", "sync", "replace c.dup.tmp c.dup", "sync",
                                                  "replace c.dup.idx.tmp c.dup.idx", "sync"}));
}

TEST(DurableReplaceTest, AnInterruptedPairReplacementNeverMismatches) {
  for (size_t failAt = 1; failAt <= 6; ++failAt) {
    SCOPED_TRACE(failAt);
    Ref<StepDirectory> dir = MakeRef<StepDirectory>();
    Prepare(*dir);
    dir->failAt = failAt;
    EXPECT_FALSE(dir->ReplacePairDurably(u"c.dup.tmp", u"c.dup", u"c.dup.idx.tmp", u"c.dup.idx"));
    const std::string index = Generation(*dir, u"c.dup.idx");
    const std::string data = Generation(*dir, u"c.dup");
    EXPECT_TRUE(index == "none" || index == data) << "index " << index << ", data " << data;
  }
}

TEST(DurableReplaceTest, AnIndexStillCachedIsNotReplaced) {
  TempFolder folder;
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  Prepare(*dir);
  Ref<File> cached = dir->OpenCachedFile(u"c.dup.idx");
  EXPECT_FALSE(dir->ReplacePairDurably(u"c.dup.tmp", u"c.dup", u"c.dup.idx.tmp", u"c.dup.idx"));
  EXPECT_EQ(Generation(*dir, u"c.dup"), "old");
  EXPECT_EQ(Generation(*dir, u"c.dup.idx"), "old");
  // It goes with its last reference, which leaves data without an index.
  dir->ReleaseCachedFile(cached);
  cached = nullptr;
  EXPECT_EQ(Generation(*dir, u"c.dup.idx"), "none");
}

}  // namespace
}  // namespace Toveld
