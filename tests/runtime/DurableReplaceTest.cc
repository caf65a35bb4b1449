// The order of the durable replacement of a data file and its index: at no
// step may the index and the data be of different generations.
#include <gtest/gtest.h>

#include <string>

#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/FaultyDirectory.h"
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

// "old", "new", "none" for a missing file, or "damaged".
std::string Generation(Directory& dir, const WString& name) {
  if (!dir.FileExists(name)) return "none";
  const Bytes bytes = ReadAllBytes(dir, name);
  return bytes == Bytes{2} ? "new" : bytes == Bytes{1} ? "old" : "damaged";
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

// A crash at each sync of a replacement, its writes unsynced otherwise lost:
// the temporaries are written but left for the replacement to sync.
class DurableReplaceCrashTest : public testing::Test {
 protected:
  // The old files durable, the new temporaries written but not synced.
  void Prepare() {
    inner = MakeRef<RAMDirectory>();
    WriteAllBytes(*inner, u"c.dup", {1});
    WriteAllBytes(*inner, u"c.dup.idx", {1});
    dir = MakeRef<Testing::FaultyDirectory>(inner);
    dir->LoseUnsyncedWrites();
    for (const WChar* name : {u"c.dup.tmp", u"c.dup.idx.tmp"}) dir->OpenFile(name, false)->Write("\2", 1, 0);
  }
  // Runs `replace` once to count its syncs, then again crashing before each
  // of them and once after it returned; calls `check` with the generations
  // of "c.dup" and "c.dup.idx" the crash left, and whether `replace` had
  // returned true.
  template <typename Replace, typename Check>
  void CrashAtEverySync(Replace replace, Check check) {
    Prepare();
    dir->Clock().Restart();
    ASSERT_TRUE(replace(*dir));
    const int syncs = dir->Clock().Syncs();
    for (int n = 1; n <= syncs + 1; ++n) {
      SCOPED_TRACE(testing::Message() << "crash before sync " << n << " of " << syncs);
      Prepare();
      dir->Clock().CrashBeforeSync(n);
      const bool replaced = replace(*dir);
      dir->SimulateCrash();
      check(Generation(*inner, u"c.dup"), Generation(*inner, u"c.dup.idx"), replaced && n > syncs);
    }
  }

  Ref<RAMDirectory> inner;
  Ref<Testing::FaultyDirectory> dir;
};

TEST_F(DurableReplaceCrashTest, AReplacedFileIsTheOldOrTheNewOneAtAnyCrash) {
  CrashAtEverySync([](Directory& d) { return d.ReplaceDurably(u"c.dup.tmp", u"c.dup"); },
                   [](const std::string& data, const std::string&, bool returned) {
                     if (returned) {
                       EXPECT_EQ(data, "new");
                     } else {
                       EXPECT_TRUE(data == "old" || data == "new") << data;
                     }
                   });
}

TEST_F(DurableReplaceCrashTest, AReplacedPairNeverMismatchesAtAnyCrash) {
  CrashAtEverySync(
      [](Directory& d) { return d.ReplacePairDurably(u"c.dup.tmp", u"c.dup", u"c.dup.idx.tmp", u"c.dup.idx"); },
      [](const std::string& data, const std::string& index, bool returned) {
        if (returned) {
          EXPECT_EQ(data, "new");
          EXPECT_EQ(index, "new");
        } else {
          EXPECT_TRUE(data == "old" || data == "new") << data;
          EXPECT_TRUE(index == "none" || index == data) << "index " << index << ", data " << data;
        }
      });
}

}  // namespace
}  // namespace Toveld
