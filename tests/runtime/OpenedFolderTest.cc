// A folder held open by its descriptor: its entries listed, examined and
// opened relative to it, never through a link, and links followed only
// beneath it.
#include "runtime/OpenedFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/FileSystem.h"
#include "runtime/Utf8.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

// Reads from offset 0 without moving the file position, and returns at most 64 bytes, enough for
// the short texts used here. A failed read gives an empty string, just as an empty file does.
std::string ReadAll(const FileDescriptor& file) {
  std::string text(64, '\0');
  const ssize_t got = ::pread(file.Get(), text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// Builds a tree whose folder "sub" holds files and four links: one to a neighbour, one to the
// parent folder, and two into a second tree outside.
class OpenedFolderTest : public ::testing::Test {
 protected:
  OpenedFolderTest() {
    std::filesystem::create_directories(tree.Child("sub/deeper"));
    WriteWholeFile(tree.Child("sub/a.txt"), "alpha");
    // The byte E9 alone is not valid UTF-8. Wide names carry such a byte as DC00 plus its value,
    // so the tests ask for this file with \xDCE9.
    WriteWholeFile(tree.Child("sub/caf\xE9.txt"), "latin");
    WriteWholeFile(outside.Child("secret.txt"), "secret");
    std::filesystem::create_symlink("a.txt", tree.Child("sub/near.txt"));
    // This target lies outside "sub" but inside the tree, so whether it may be followed depends on
    // which opened folder is asked.
    std::filesystem::create_symlink("../top.txt", tree.Child("sub/up.txt"));
    std::filesystem::create_symlink(outside.Child("secret.txt"), tree.Child("sub/out.txt"));
    std::filesystem::create_symlink(outside.path(), tree.Child("sub/away"));
    WriteWholeFile(tree.Child("top.txt"), "top");
    EXPECT_EQ(OpenedFolder::Open(UTF8ToWide(tree.path()), root), 0);
    EXPECT_EQ(root->OpenFolder(u"sub", sub), 0);
  }

  // Declared before the opened folders, and so destroyed after them.
  TempFolder tree;
  TempFolder outside;
  std::unique_ptr<OpenedFolder> root;
  std::unique_ptr<OpenedFolder> sub;
};

TEST_F(OpenedFolderTest, EntriesAreListedExaminedAndOpenedWithoutFollowingLinks) {
  std::vector<WString> names;
  ASSERT_EQ(sub->List(names), 0);
  // A directory is read in no promised order. The expected names also show that "." and ".." are
  // left out.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WString>{u"a.txt", u"away", u"caf\xDCE9.txt", u"deeper", u"near.txt", u"out.txt",
                                         u"up.txt"}));
  struct stat status {};
  ASSERT_EQ(sub->Status(u"out.txt", status), 0);
  // The status is that of the link itself, not of the file it points to.
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(sub->Status(u"missing", status), ENOENT);

  FileDescriptor file;
  ASSERT_EQ(sub->OpenFile(u"caf\xDCE9.txt", file, status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(ReadAll(file), "latin");
  EXPECT_EQ(sub->OpenFile(u"out.txt", file, status), ELOOP);
  std::unique_ptr<OpenedFolder> folder;
  // A link to a folder gives the same error as a plain file, so the code alone does not tell a
  // caller which one it met.
  EXPECT_EQ(sub->OpenFolder(u"away", folder), ENOTDIR);
  EXPECT_EQ(sub->OpenFolder(u"a.txt", folder), ENOTDIR);
  std::string target;
  ASSERT_EQ(sub->ReadLink(u"up.txt", target), 0);
  EXPECT_EQ(target, "../top.txt");

  // Renamed and swapped for a link to elsewhere, the folder opened is
  // still the one read.
  std::filesystem::rename(tree.Child("sub"), tree.Child("moved"));
  // The path "sub" now leads to the outside tree. That tree has no a.txt and the opened folder has
  // no secret.txt, so the next two checks fail if the path is resolved again.
  std::filesystem::create_symlink(outside.path(), tree.Child("sub"));
  ASSERT_EQ(sub->OpenFile(u"a.txt", file, status), 0);
  EXPECT_EQ(ReadAll(file), "alpha");
  EXPECT_EQ(sub->Status(u"secret.txt", status), ENOENT);
}

TEST_F(OpenedFolderTest, LinksAreFollowedOnlyBeneathTheFolder) {
  FileDescriptor file;
  struct stat status {};
  ASSERT_EQ(root->OpenBeneath(u"sub/near.txt", file, status), 0);
  EXPECT_EQ(ReadAll(file), "alpha");
  ASSERT_EQ(root->OpenBeneath(u"sub/up.txt", file, status), 0);
  EXPECT_EQ(ReadAll(file), "top");
  EXPECT_EQ(root->OpenBeneath(u"sub/out.txt", file, status), EXDEV);
  // Here the link is a middle part of the path, which is checked as strictly as the last part.
  EXPECT_EQ(root->OpenBeneath(u"sub/away/secret.txt", file, status), EXDEV);
  // The same link opened through root above. The limit is the folder the call is made on, and from
  // "sub" the target is one level too high.
  EXPECT_EQ(sub->OpenBeneath(u"up.txt", file, status), EXDEV);
  EXPECT_EQ(root->OpenBeneath(u"../x", file, status), EXDEV);
}

TEST(SystemErrorTextTest, SaysWhatTheSystemSays) {
  // These are the English texts of glibc. Another C library or message language may word them
  // differently.
  EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
  EXPECT_EQ(SystemErrorText(ELOOP), "Too many levels of symbolic links");
  EXPECT_EQ(SystemErrorText(ENAMETOOLONG), "File name too long");
}

}  // namespace
}  // namespace Toveld
