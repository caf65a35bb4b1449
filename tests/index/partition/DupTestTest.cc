// The duplicate-detection store: pending keys, the two sorted files and
// their layout, lookups across merges, and the store's file lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <unordered_map>
#include <vector>

#include "index/partition/DupTest.h"
#include "index/partition/InterpolationSearch.h"
#include "index/format/LittleEndian.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/FaultyDirectory.h"

namespace Toveld {
namespace {

class DupTestTest : public DirectoryFixture {};

TEST_P(DupTestTest, NewKeyIsRememberedWithItsFirstValue) {
  DupTest store(dir, u"crawl");
  EXPECT_FALSE(store.Test(42, 7).found);
  const DupTest::Result again = store.Test(42, 99);
  EXPECT_TRUE(again.found);
  EXPECT_EQ(again.value, 7u);
  EXPECT_EQ(store.PendingCount(), 1u);
  EXPECT_FALSE(dir->FileExists(u"crawl.dup"));
}

TEST_P(DupTestTest, SixthKeyMergesToSortedFiles) {
  DupTest store(dir, u"crawl");
  const uint64_t keys[] = {50, 10, 40, 20, 60, 30};
  for (uint64_t key : keys) EXPECT_FALSE(store.Test(key, key + 1).found);
  EXPECT_EQ(store.PendingCount(), 0u);
  const Bytes records = ReadAllBytes(*dir, u"crawl.dup");
  const Bytes index = ReadAllBytes(*dir, u"crawl.dup.idx");
  ASSERT_EQ(records.size(), 96u);
  ASSERT_EQ(index.size(), 8u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(GetLE64(records.data() + 16 * i), 10 * (i + 1));
    EXPECT_EQ(GetLE64(records.data() + 16 * i + 8), 10 * (i + 1) + 1);
  }
  EXPECT_EQ(GetLE64(index.data()), 10u);
  EXPECT_FALSE(dir->FileExists(u"crawl.dup.tmp"));
  EXPECT_FALSE(dir->FileExists(u"crawl.dup.idx.tmp"));
  for (uint64_t key : keys) EXPECT_EQ(store.Test(key, 0).value, key + 1);
}

TEST_P(DupTestTest, EleventhRecordGetsAnIndexEntry) {
  DupTest store(dir, u"crawl");
  // Records reach the disk six at a time, so the first file with more
  // than ten records holds 12 (keys 1..12); record 10 is key 11.
  for (uint64_t key = 1; key <= 12; ++key) store.Test(key, key * 100);
  EXPECT_EQ(store.RecordCount(), 12);
  const Bytes index = ReadAllBytes(*dir, u"crawl.dup.idx");
  ASSERT_EQ(index.size(), 16u);
  EXPECT_EQ(GetLE64(index.data() + 8), 11u);
  EXPECT_EQ(store.Test(11, 0).value, 1100u);
  EXPECT_EQ(store.Test(12, 0).value, 1200u);
  // Above every stored key: only the last block is searched.
  EXPECT_FALSE(store.Test(1000, 1).found);
}

TEST_P(DupTestTest, EarlierFilesAreIgnoredThenReplacedAndDestructionDeletes) {
  WriteAllBytes(*dir, u"crawl.dup", Bytes(32, 0));
  WriteAllBytes(*dir, u"crawl.dup.idx", Bytes(8, 0));
  {
    DupTest store(dir, u"crawl");
    EXPECT_FALSE(store.Test(0, 5).found);  // the old file holds key 0
    for (uint64_t key = 1; key <= 5; ++key) store.Test(key, key);
    EXPECT_EQ(ReadAllBytes(*dir, u"crawl.dup").size(), 96u);
    EXPECT_EQ(store.Test(0, 9).value, 5u);
  }
  EXPECT_FALSE(dir->FileExists(u"crawl.dup"));
  EXPECT_FALSE(dir->FileExists(u"crawl.dup.idx"));
}

// Random keys over the whole 64-bit range with keys packed at both ends:
// the interpolation search's products overflow 64 bits and its differences
// are extreme there.
std::vector<uint64_t> MakeKeys(size_t count) {
  std::mt19937_64 random(20240531);
  std::vector<uint64_t> keys;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (uint64_t i = 0; i < 200; ++i) {
    keys.push_back(i);
    keys.push_back(kMax - i);
  }
  while (keys.size() < count) keys.push_back(random());
  std::shuffle(keys.begin(), keys.end(), random);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::shuffle(keys.begin(), keys.end(), random);
  return keys;
}

void ExpectAllFound(size_t count, Ref<Directory> dir) {
  const std::vector<uint64_t> keys = MakeKeys(count);
  DupTest store(dir, u"crawl");
  for (uint64_t key : keys) ASSERT_FALSE(store.Test(key, ~key).found) << key;
  EXPECT_EQ(store.RecordCount() + static_cast<int32_t>(store.PendingCount()), static_cast<int32_t>(keys.size()));
  EXPECT_EQ(store.IndexCount(), (store.RecordCount() + 9) / 10);
  for (uint64_t key : keys) {
    const DupTest::Result result = store.Test(key, 0);
    ASSERT_TRUE(result.found) << key;
    ASSERT_EQ(result.value, ~key);
  }
}

TEST_P(DupTestTest, ManyRandomKeysAreAllFound) { ExpectAllFound(GetParam() == DirectoryKind::RAM ? 10000 : 600, dir); }

INSTANTIATE_TEST_SUITE_P(, DupTestTest, AllDirectoryKinds(), DirectoryKindName);

// A RAM folder into which, as the store's first merge puts its pair in
// place, the `seed` records arrive beside the ones the store wrote (the pair
// rewritten in the store's layout). Taking 10^5 keys in through Test alone
// would rewrite the whole file at every sixth key: some 13 GB of copying.
class SeededFolder : public RAMDirectory {
 public:
  explicit SeededFolder(std::vector<uint64_t> seed) : seed_(std::move(seed)) {}

  bool ReplaceFile(const WString& from, const WString& to) override {
    if (!RAMDirectory::ReplaceFile(from, to)) return false;
    if (to != u"crawl.dup.idx" || seed_.empty()) return true;
    std::vector<std::pair<uint64_t, uint64_t>> records;
    for (uint64_t key : seed_) records.emplace_back(key, ~key);
    seed_.clear();
    const Bytes written = ReadAllBytes(*this, u"crawl.dup");
    for (size_t at = 0; at < written.size(); at += 16) {
      records.emplace_back(GetLE64(written.data() + at), GetLE64(written.data() + at + 8));
    }
    std::sort(records.begin(), records.end());
    Bytes data(records.size() * 16);
    Bytes index;
    for (size_t i = 0; i < records.size(); ++i) {
      PutLE64(data.data() + 16 * i, records[i].first);
      PutLE64(data.data() + 16 * i + 8, records[i].second);
      if (i % 10 == 0) {
        index.resize(index.size() + 8);
        PutLE64(index.data() + index.size() - 8, records[i].first);
      }
    }
    WriteAllBytes(*this, u"crawl.dup", data);
    WriteAllBytes(*this, u"crawl.dup.idx", index);
    return true;
  }

 private:
  std::vector<uint64_t> seed_;
};

// 10^5 keys in the store's files: each is found with its value, and a
// hundred merges of new keys into files that large keep every key, sorted,
// with the index on every tenth record.
TEST(DupTestAtScale, AHundredThousandKeysAreFoundAndMergedInto) {
  constexpr size_t kStored = 100000;
  constexpr size_t kFirstMerge = 6;
  const std::vector<uint64_t> keys = MakeKeys(kStored + 600);
  auto dir = MakeRef<SeededFolder>(std::vector<uint64_t>(keys.begin() + kFirstMerge, keys.begin() + kStored));
  DupTest store(dir, u"crawl");
  const auto expectFound = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const DupTest::Result result = store.Test(keys[i], 0);
      ASSERT_TRUE(result.found) << keys[i];
      ASSERT_EQ(result.value, ~keys[i]);
    }
  };
  for (size_t i = 0; i < kFirstMerge; ++i) ASSERT_FALSE(store.Test(keys[i], ~keys[i]).found);
  ASSERT_EQ(store.RecordCount(), static_cast<int32_t>(kStored));
  EXPECT_EQ(store.IndexCount(), static_cast<int32_t>(kStored / 10));
  expectFound(kStored);

  for (size_t i = kStored; i < keys.size(); ++i) ASSERT_FALSE(store.Test(keys[i], ~keys[i]).found) << keys[i];
  EXPECT_EQ(store.RecordCount() + static_cast<int32_t>(store.PendingCount()), static_cast<int32_t>(keys.size()));
  EXPECT_EQ(store.IndexCount(), (store.RecordCount() + 9) / 10);
  expectFound(keys.size());
  const Bytes records = ReadAllBytes(*dir, u"crawl.dup");
  const Bytes index = ReadAllBytes(*dir, u"crawl.dup.idx");
  ASSERT_EQ(records.size(), 16u * static_cast<size_t>(store.RecordCount()));
  ASSERT_EQ(index.size(), 8u * static_cast<size_t>(store.IndexCount()));
  for (size_t i = 1; i < records.size() / 16; ++i) {
    ASSERT_LT(GetLE64(records.data() + 16 * (i - 1)), GetLE64(records.data() + 16 * i)) << i;
  }
  for (size_t i = 0; i < index.size() / 8; ++i) {
    ASSERT_EQ(GetLE64(index.data() + 8 * i), GetLE64(records.data() + 160 * i)) << i;
  }
}

// The search alone, over 10^5 sorted random keys and absent ones between.
TEST(InterpolationSearch, FindsEveryKeyAndThePlaceOfAbsentOnes) {
  std::vector<uint64_t> keys = MakeKeys(100000);
  std::sort(keys.begin(), keys.end());
  const auto keyAt = [&keys](int32_t i) { return keys[static_cast<size_t>(i)]; };
  const int32_t last = static_cast<int32_t>(keys.size()) - 1;
  for (int32_t i = 0; i <= last; ++i) ASSERT_EQ(FindLastNotAbove(keyAt, 0, last, keys[i]), i);
  std::mt19937_64 random(7);
  for (int n = 0; n < 100000; ++n) {
    const uint64_t key = random();
    const int32_t at = FindLastNotAbove(keyAt, 0, last, key);
    const auto upper = std::upper_bound(keys.begin(), keys.end(), key);
    ASSERT_EQ(at, std::max<int32_t>(0, static_cast<int32_t>(upper - keys.begin()) - 1)) << key;
  }
}

TEST(InterpolationSearch, SkewedKeysEndInBoundedSteps) {
  // Powers of two: interpolation guesses far too low at every step.
  std::vector<uint64_t> keys;
  for (int bit = 0; bit < 64; ++bit) keys.push_back(uint64_t{1} << bit);
  int probes = 0;
  const auto keyAt = [&](int32_t i) {
    ++probes;
    return keys[static_cast<size_t>(i)];
  };
  for (int32_t i = 0; i < 64; ++i) {
    probes = 0;
    EXPECT_EQ(FindLastNotAbove(keyAt, 0, 63, keys[i]), i);
    if (i > 0) {
      EXPECT_EQ(FindLastNotAbove(keyAt, 0, 63, keys[i] + 1), i);
    }
    EXPECT_LE(probes, 40);
  }
  EXPECT_EQ(FindLastNotAbove(keyAt, 5, 5, 0), 5);
}

TEST(DupTestFailure, FailedMergeKeepsTheKeysAndTheFilesInView) {
  auto dir = MakeRef<Testing::FaultyDirectory>(MakeRef<RAMDirectory>());
  DupTest store(dir, u"crawl");
  for (uint64_t key = 1; key <= 6; ++key) store.Test(key, key);
  dir->FailAt(Testing::Fault::Create, 1, u".dup.idx.tmp", /*persistent=*/true);
  for (uint64_t key = 7; key <= 11; ++key) store.Test(key, key);
  EXPECT_THROW(store.Test(12, 12), ServerRuntimeError);
  EXPECT_EQ(store.RecordCount(), 6);
  EXPECT_EQ(store.Test(3, 0).value, 3u);
  EXPECT_EQ(store.Test(12, 0).value, 12u);  // still pending
  dir->Heal();
  store.Test(13, 13);
  EXPECT_EQ(store.RecordCount(), 13);
  for (uint64_t key = 1; key <= 13; ++key) EXPECT_EQ(store.Test(key, 0).value, key);
}

}  // namespace
}  // namespace Toveld
