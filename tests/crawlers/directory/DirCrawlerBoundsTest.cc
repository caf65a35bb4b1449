// What a directory crawl cannot read, how far it reaches, and that it reads
// nothing outside its root: files that cannot be opened keep their
// documents, paths of any length are walked, and entries a writer of the
// tree swaps for links while the crawl runs are never followed out.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/FileDescriptor.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/directory/TreeCrawlFixture.h"

namespace Toveld::Testing {
namespace {

using DirCrawlerBoundsTest = TreeCrawlFixture;

// A file that can no longer be opened (no permission, the crawl not root)
// says nothing of what it holds: its document stays, through full crawls
// and smart ones alike, and each crawl counts an error and says why at
// level 1. It is neither a parsing error nor a changed file.
TEST_F(DirCrawlerBoundsTest, AFileThatCannotBeOpenedKeepsItsDocumentAndIsAnError) {
  WriteTreeFile("private.txt", "privateword");
  CrawlAgain(true);
  ASSERT_EQ(Found(u"privateword").size(), 1u);
  ::chmod(tree.Child("private.txt").c_str(), 0);
  for (const bool smart : {false, true}) {
    SCOPED_TRACE(smart ? "smart, touched" : "full");
    if (smart) Touch("private.txt", 10);
    observed.Clear();
    CrawlAsAUser(*crawler, observed, smart);
    const std::vector<int32_t> statistics = Statistics(*crawler);
    EXPECT_EQ(statistics[kErrors], 1);
    EXPECT_EQ(statistics[kParseErrors], 0);
    EXPECT_EQ(statistics[kChanged], 0);
    EXPECT_TRUE(observed.log.Has(1, "Warning.  Could not open: " + LogPath("private.txt") + " (Permission denied)"));
    EXPECT_EQ(Found(u"privateword"), std::vector<std::string>{"private.txt"});
  }
  ::chmod(tree.Child("private.txt").c_str(), 0644);
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kChanged], 1);
  EXPECT_EQ(Statistics(*crawler)[kErrors], 0);
  EXPECT_EQ(Found(u"privateword"), std::vector<std::string>{"private.txt"});
}

// Makes `depth` folders of `name` below the tree, one in the other, and a
// file in the deepest; the file's path below the tree. Relative to each
// opened folder, as no path of such a length can be opened.
std::string WriteDeepFile(const std::string& root, const std::string& name, int depth, const std::string& text) {
  FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY));
  std::string path;
  for (int i = 0; i < depth; ++i) {
    EXPECT_EQ(::mkdirat(folder.Get(), name.c_str(), 0755), 0);
    folder = FileDescriptor(::openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY));
    path += name + "/";
  }
  const FileDescriptor file(::openat(folder.Get(), "deep.txt", O_WRONLY | O_CREAT, 0644));
  EXPECT_EQ(::write(file.Get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  return path + "deep.txt";
}

// Removes the folder `name` of the opened folder `parent` with all it
// holds, each entry relative to its opened folder.
void RemoveDeep(int parent, const std::string& name) {
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd >= 0) {
    DIR* dir = ::fdopendir(fd);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    }
    for (const std::string& entry : names) {
      if (::unlinkat(::dirfd(dir), entry.c_str(), 0) != 0) RemoveDeep(::dirfd(dir), entry);
    }
    ::closedir(dir);
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Paths far longer than the system opens at once (4,095 bytes) are walked
// like any other: found, unchanged on a recrawl, removed once deleted.
TEST_F(DirCrawlerBoundsTest, PathsOfAnyLengthAreWalkedKeptAndRemoved) {
  const struct {
    const char* folder;
    int depth;
    const char16_t* word;
  } trees[] = {{"m", 41, u"fourthousand"}, {"s", 60, u"sixthousand"}, {"n", 90, u"ninethousand"}};
  std::vector<std::string> paths;
  for (const auto& t : trees) {
    std::filesystem::create_directories(tree.Child(t.folder));
    paths.push_back(std::string(t.folder) + "/" +
                    WriteDeepFile(tree.Child(t.folder), std::string(99, t.folder[0]), t.depth, ToUtf8String(t.word)));
  }
  EXPECT_GT(tree.Child(paths[0]).size(), 4100u);
  EXPECT_GT(tree.Child(paths[2]).size(), 9000u);
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kNew], 6);
  EXPECT_EQ(Statistics(*crawler)[kErrors], 0);
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(Found(trees[i].word, u"__url"), std::vector<std::string>{tree.Child(paths[i])});
    // Titled by its name, which the system no longer tells of its descriptor.
    EXPECT_EQ(Found(trees[i].word, u"__title"), std::vector<std::string>{"deep.txt"});
  }
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 6);
  EXPECT_TRUE(observed.added.empty());

  // Gone: the deepest file, unlinked through its opened folder.
  const std::string deepest = paths[2];
  FileDescriptor folder(::open(tree.Child("n").c_str(), O_RDONLY | O_DIRECTORY));
  for (int i = 0; i < trees[2].depth; ++i) {
    folder = FileDescriptor(::openat(folder.Get(), std::string(99, 'n').c_str(), O_RDONLY | O_DIRECTORY));
  }
  ASSERT_EQ(::unlinkat(folder.Get(), "deep.txt", 0), 0);
  CrawlAgain(true);
  EXPECT_EQ(Statistics(*crawler)[kDeleted], 1);
  EXPECT_EQ(Statistics(*crawler)[kUnchanged], 5);
  EXPECT_TRUE(Found(trees[2].word, u"__url").empty());
  const FileDescriptor root(::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY));
  for (const auto& t : trees) RemoveDeep(root.Get(), t.folder);
}

// While a crawl runs, a writer of the tree swaps files it has listed for
// links to a file outside the tree that the crawl may read, and a folder it
// has entered for a link to a folder outside: nothing outside the tree is
// read, and the documents the crawl adds are of the tree's files.
TEST_F(DirCrawlerBoundsTest, EntriesSwappedForLinksDuringTheCrawlAreNeverFollowedOut) {
  TempFolder outside;
  WriteWholeFile(outside.Child("secret.txt"), "secretword");
  std::filesystem::create_directories(outside.Child("inner"));
  ::chmod(outside.Child("secret.txt").c_str(), 0600);
  for (int i = 0; i < 40; ++i) {
    WriteWholeFile(outside.Child("inner/f" + std::to_string(100 + i) + ".txt"), "secretword");
    WriteTreeFile("inner/f" + std::to_string(100 + i) + ".txt", "innerword" + std::to_string(i));
  }
  for (int i = 0; i < 100; ++i) WriteTreeFile("z/f" + std::to_string(100 + i) + ".txt", "treeword" + std::to_string(i));
  bool swapped = false;
  observed.afterAdd = [&] {
    if (swapped) return;
    swapped = true;
    // The walk has listed inner/ and z/ by now and runs ahead of the parses.
    std::filesystem::rename(tree.Child("inner"), tree.Child("inner-kept"));
    std::filesystem::create_symlink(outside.Child("inner"), tree.Child("inner"));
    for (int i = 5; i < 100; ++i) {
      const std::string name = tree.Child("z/f" + std::to_string(100 + i) + ".txt");
      std::filesystem::remove(name);
      std::filesystem::create_symlink(outside.Child("secret.txt"), name);
    }
  };
  CrawlAgain(false);
  observed.afterAdd = nullptr;
  ASSERT_TRUE(swapped);
  EXPECT_TRUE(Found(u"secretword", u"__url").empty());
  for (const std::string& url : observed.added) {
    EXPECT_EQ(url.compare(0, tree.path().size() + 1, tree.path() + "/"), 0) << url;
    EXPECT_EQ(url.find(outside.path()), std::string::npos) << url;
  }
}

}  // namespace
}  // namespace Toveld::Testing
