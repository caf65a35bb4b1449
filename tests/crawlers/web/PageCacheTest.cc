// The page cache's files on their own: the order of the committed index and
// what a lookup reads.
#include "crawlers/web/PageCache.h"

#include <gtest/gtest.h>

#include <vector>

#include "index/format/LittleEndian.h"
#include "runtime/ErrorCodes.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;

// The values lie on both sides of the top bit. A signed comparison would put 0x8000000000000000
// and 0xFFFFFFFFFFFFFFFF ahead of 0, and a bytewise one would be misled by the little-endian
// storage.
TEST(PageCache, TheIndexSortsAsUnsignedNumbers) {
  const uint64_t fingerprints[] = {0xFFFFFFFFFFFFFFFFull, 1, 0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull, 0, 1};
  std::vector<uint8_t> entries(std::size(fingerprints) * 16);
  for (size_t i = 0; i < std::size(fingerprints); ++i) {
    PutLE64(&entries[i * 16], fingerprints[i]);
    // XOR with the fingerprint undoes this after sorting: entry 5 has fingerprint 1 and stores 1 ^
    // 5 = 4, and 4 ^ 1 gives back 5.
    PutLE64(&entries[i * 16 + 8], fingerprints[i] ^ i);  // ties the offset to its entry
  }
  SortCacheIndex(entries.data(), std::size(fingerprints));
  std::vector<uint64_t> sorted;
  std::vector<uint64_t> restored;
  for (size_t i = 0; i < std::size(fingerprints); ++i) {
    sorted.push_back(GetLE64(&entries[i * 16]));
    restored.push_back(GetLE64(&entries[i * 16 + 8]) ^ sorted.back());
  }
  EXPECT_EQ(sorted, (std::vector<uint64_t>{0, 1, 1, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                                           0xFFFFFFFFFFFFFFFFull}));
  // Each offset still belongs to its fingerprint: the original positions.
  EXPECT_EQ(restored[0], 4u);
  EXPECT_EQ(restored[3], 3u);
  EXPECT_EQ(restored[4], 2u);
  EXPECT_EQ(restored[5], 0u);
  // The two entries with fingerprint 1 came from positions 1 and 5, and either may come first.
  EXPECT_TRUE((restored[1] == 1 && restored[2] == 5) || (restored[1] == 5 && restored[2] == 1));
}

TEST(PageCache, ALookupReadsTheRecordAndADamagedOneRaises) {
  Ref<Directory> dir = MakeRef<RAMDirectory>();
  HttpReply reply;
  reply.status = 302;
  reply.contentType = "text/html";
  reply.fileTime = -1;
  // Counts "HEAD" and its newline, so Body() has to start at the sixth byte and give "body".
  reply.headerSize = 5;
  reply.location = "/elsewhere";
  reply.bytes = {'H', 'E', 'A', 'D', '\n', 'b', 'o', 'd', 'y'};
  {
    PageCache cache(dir, u"web");
    cache.Append("http://a.example/", reply);
    // Returns true for a commit that had a record; the close without commit further down returns
    // false.
    EXPECT_TRUE(cache.Close(true));
  }
  {
    PageCache cache(dir, u"web");
    HttpReply found;
    EXPECT_FALSE(cache.Find("http://b.example/", found));
    EXPECT_FALSE(cache.Find("http://A.example/", found));  // the URL exactly as fetched
    ASSERT_TRUE(cache.Find("http://a.example/", found));
    EXPECT_EQ(found.status, 302);
    EXPECT_EQ(found.contentType, "text/html");
    EXPECT_EQ(found.fileTime, -1);
    EXPECT_EQ(found.headerSize, 5);
    EXPECT_EQ(found.location, "/elsewhere");
    EXPECT_EQ(found.bytes, reply.bytes);
    EXPECT_EQ(found.Body(), "body");
    EXPECT_FALSE(cache.Close(false));
  }
  // A record whose byte count runs past the file.
  {
    Ref<OutputStream> out = dir->CreateOutput(u"web.crawl.cache");
    // Status 200, an empty content type, time 0, header size 0, an empty location, then a count of
    // 268435455 bytes with nothing behind it. The index is left as it was, so the lookup still
    // reaches this file.
    for (uint32_t field : {200u, 0u, 0u, 0u, 0u, 0x0FFFFFFFu}) out->WriteVInt(field);
    out->Close();
  }
  PageCache cache(dir, u"web");
  HttpReply found;
  // Damage is raised as an error, not reported as a page that was not found.
  EXPECT_EQ(ErrorCodeOf([&] { cache.Find("http://a.example/", found); }), kErrorCorruptFile);
  cache.Close(false);
}

}  // namespace
}  // namespace Toveld
