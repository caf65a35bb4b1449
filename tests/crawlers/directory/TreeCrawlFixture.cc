/*
 * Sets up a small tree with one crawler over it and lets tests change files, crawl again and look
 * at the outcome. KeyOf works out a key from the file's state on disk at the time of the call, so
 * after SetModified it must be called again to get the new key. CrawlAgain empties the record of
 * observed calls before it crawls, so that the record tells of the last crawl alone.
 */
#include "tests/crawlers/directory/TreeCrawlFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "index/PartitionInformation.h"
#include "runtime/SortableNumbers.h"
#include "runtime/Utf8.h"

namespace Toveld::Testing {

void TreeCrawlFixture::SetUp() {
  WriteTreeFile("a.txt", "alpha");
  WriteTreeFile("sub/b.txt", "bravo");
  WriteTreeFile("sub/c.txt", "charlie");
  crawler = MakeCrawler(u"docs", observed);
}

std::string TreeCrawlFixture::LogPath(const std::string& name) const { return ToUtf8String(Root()) + name; }

WString TreeCrawlFixture::KeyOf(const std::string& name, bool legacy) const {
  struct stat status;
  EXPECT_EQ(::stat(tree.Child(name).c_str(), &status), 0);
  WString key = u"docs";
  for (const WChar c : ToLower(Root() + UTF8ToWide(name))) key += c == u'/' ? u'\x0001' : c;
  key += u'\x0001' + SortableIntText(static_cast<int32_t>(status.st_mtim.tv_sec));
  if (legacy) return key;
  const std::string nanoseconds = std::to_string(status.st_mtim.tv_nsec);
  // Pads the nanoseconds on the left to nine digits, since to_string gives no leading zeros: 7
  // becomes "000000007".
  return key + u'.' + WidenLatin1(std::string(9 - nanoseconds.size(), '0') + nanoseconds);
}

void TreeCrawlFixture::SetModified(const std::string& name, const struct timespec& time) const {
  const struct timespec times[2] = {time, time};
  // Sets access and modification time alike; for a symbolic link, those of the link itself.
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.Child(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

std::vector<std::string> TreeCrawlFixture::Found(const WString& query, const WString& attribute) {
  collection->Flush(false);
  QueryRequest request;
  request.query = query;
  SearchResultSet results;
  std::vector<std::string> values;
  // A collection without documents answers no search.
  if (!collection->Search(request, 1, 10, results)) return values;
  for (const ResultHit& hit : results.results) {
    for (const Ref<DocAttribute>& value : hit.attributes) {
      if (value->name == attribute) values.push_back(ToUtf8String(value->value));
    }
  }
  // Sorted, so that tests can compare with a fixed list whatever order the hits have.
  std::sort(values.begin(), values.end());
  return values;
}

int TreeCrawlFixture::InMemory() {
  std::vector<PartitionInformation> partitions;
  collection->GetIndexManager().GetPartitionInformation(partitions);
  int cached = 0;
  for (const PartitionInformation& partition : partitions) cached += partition.numberCached;
  return cached;
}

void TreeCrawlFixture::CrawlAgain(bool smartRecrawl) {
  observed.Clear();
  Crawl(*crawler, observed, smartRecrawl);
}

}  // namespace Toveld::Testing
