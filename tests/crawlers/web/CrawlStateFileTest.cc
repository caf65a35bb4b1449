// The previous crawl's state read in place: the search of its index,
// indexes that cannot be used, and the removal of a crawler's state.
#include "crawlers/web/CrawlStateFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "crawlers/web/CrawlStateFiles.h"
#include "index/format/LittleEndian.h"
#include "runtime/Log.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/DirectoryFixture.h"

namespace Toveld {
namespace {

// Writes small index and record files into a RAMDirectory and reads them through CrawlStateFile,
// comparing Find with each key's position in the sorted list. An index entry takes 16 bytes, the
// fingerprint and then the offset of its record, both little-endian, and the entries must ascend
// for the search to work. An index that fails the checks on opening counts as no previous crawl at
// all.
const WString kFileCrawler = u"web";
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// An index over `fingerprints` (given ascending) whose entries all name the
// one record of a one-byte ".crawl".
Ref<Directory> StateOver(const std::vector<uint64_t>& fingerprints) {
  Ref<Directory> dir = MakeRef<RAMDirectory>();
  Bytes index(16 * fingerprints.size(), 0);
  // For {1, 5, 9} the index has 48 bytes, with 5 at byte 16. Bytes 8 to 15 of each entry stay
  // zero, the offset of the first record.
  for (size_t i = 0; i < fingerprints.size(); ++i) PutLE64(index.data() + 16 * i, fingerprints[i]);
  WriteAllBytes(*dir, u"web.crawl.idx", index);
  // One byte is enough to make offset 0 valid; without it the index would be refused as unusable.
  WriteAllBytes(*dir, u"web.crawl", {0});
  return dir;
}

// Compared as signed numbers, 0x8000000000000000 would come before 5 and the search would turn the
// wrong way.
TEST(CrawlStateFile, FindSearchesTheIndexAsUnsignedNumbers) {
  struct Case {
    const char* what;
    std::vector<uint64_t> index;
    uint64_t key;
    int32_t expected;
  };
  const Case cases[] = {
      {"empty index", {}, 0, -1},
      {"one entry, equal", {42}, 42, 0},
      {"one entry, below", {42}, 41, -1},
      {"one entry, above", {42}, 43, -1},
      {"above every entry", {1, 5, 9}, 10, -1},
      {"below every entry", {1, 5, 9}, 0, -1},
      {"between entries", {1, 5, 9}, 6, -1},
      {"zero", {0, 5, kMax}, 0, 0},
      {"the largest key", {0, 5, kMax}, kMax, 2},
      {"high bit set", {5, 0x8000000000000000ull, kMax - 1}, 0x8000000000000000ull, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CrawlStateFile state(StateOver(c.index), kFileCrawler);
    EXPECT_EQ(state.Find(c.key), c.expected);
    EXPECT_EQ(state.Contains(c.key), c.expected >= 0);
  }
}

TEST(CrawlStateFile, EveryOneOfManyRandomKeysIsFound) {
  std::mt19937_64 random(7);
  std::vector<uint64_t> keys = {0, 1, 2, kMax, kMax - 1, kMax - 2};
  while (keys.size() < 100000) keys.push_back(random());
  std::sort(keys.begin(), keys.end());
  // With duplicates a key would have several positions, and the exact comparison with i below
  // would not hold.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  CrawlStateFile state(StateOver(keys), kFileCrawler);
  ASSERT_EQ(state.EntryCount(), static_cast<int32_t>(keys.size()));
  int32_t misses = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (state.Find(keys[i]) != static_cast<int32_t>(i)) ++misses;
  }
  EXPECT_EQ(misses, 0);
  // Keys just beside the entries are not there.
  for (size_t i = 1; i < keys.size(); i += 997) {
    // A neighbour can be an entry itself: for i = 1 the key is 1, and 0 is in the list. Starting
    // at 1 also keeps i - 1 in range.
    if (keys[i] - 1 != keys[i - 1]) {
      EXPECT_EQ(state.Find(keys[i] - 1), -1) << keys[i];
    }
  }
}

TEST(CrawlStateFile, AnIndexThatCannotBeUsedMakesAFirstCrawl) {
  struct Case {
    const char* what;
    Bytes index;
    Bytes records;  // none when empty
    bool logged;
  };
  Bytes overEnd(16, 0);
  PutLE64(overEnd.data() + 8, 3);  // ".crawl" has 3 bytes: offsets 0 to 2
  Bytes good(16, 0);
  // A missing index is an ordinary first crawl and is not logged. The 17 bytes are no multiple of
  // the entry size, and offset 3 is the first one past three bytes.
  const Case cases[] = {
      {"no index", {}, {}, false},
      {"index cut short", Bytes(17, 0), {1, 2, 3}, true},
      {"offset beyond the records", overEnd, {1, 2, 3}, true},
      {"records missing", good, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapturingLogSink log;
    LogSinkScope scope(&log);
    Ref<Directory> dir = MakeRef<RAMDirectory>();
    if (!c.index.empty()) WriteAllBytes(*dir, u"web.crawl.idx", c.index);
    if (!c.records.empty()) WriteAllBytes(*dir, u"web.crawl", c.records);

    CrawlStateFile state(dir, kFileCrawler);
    EXPECT_TRUE(state.IsMissing());
    // The indexes here hold fingerprint 0, so a reader that still searched a refused index could
    // find this key.
    EXPECT_FALSE(state.Contains(0));
    CrawlRecord record;
    EXPECT_FALSE(state.GetEntry(record, 0));
    EXPECT_FALSE(state.NextUnvisited(record));
    const std::vector<CapturingLogSink::Line> lines = log.Lines();
    const auto levelOne = std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.level == 1; });
    EXPECT_EQ(levelOne, c.logged ? 1 : 0);
  }
}

TEST(CrawlStateFile, DeletingTheCrawlFilesKeepsTheCrawlersOtherFiles) {
  Ref<Directory> dir = MakeRef<RAMDirectory>();
  for (const WChar* name : {u"web.crawl", u"web.crawl.idx", u"web.dup", u"web.dup.idx", u"web.crawl.cache",
                            u"web.crawl.cache.idx", u"web.stats", u"other.crawl"}) {
    WriteAllBytes(*dir, name, {1});
  }
  // "web.crawl.cache" begins with "web.crawl", so deletion has to go by exact names and not by
  // prefix.
  DeleteCrawlFiles(dir, kFileCrawler);
  EXPECT_EQ(SortedFileNames(*dir),
            (std::vector<WString>{u"other.crawl", u"web.crawl.cache", u"web.crawl.cache.idx", u"web.stats"}));
}

}  // namespace
}  // namespace Toveld
