// What only the file-system directory and its files do: folders, paths,
// mappings, names, deferred deletion and 64-bit sizes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/FSDirectory.h"
#include "runtime/FSFile.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;

// Exercises FSDirectory, its files and the path functions beside it on real temporary folders. The
// helpers and direct system calls set up or inspect the disk without going through the class, so
// its answers are compared with what is really there. Failures are checked by error code through
// ErrorCodeOf, and by message where the text matters. Several tests depend on when a reference is
// dropped, because mappings and deferred deletions end with their last holder; their inner blocks
// and null assignments are part of the test.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void Touch(const std::string& path, const std::string& contents = "x") { std::ofstream(path) << contents; }

// Lines of /proc/self/maps that map `path`.
int MappingsOf(const std::string& path) {
  // A line of this file ends with the path of the mapped file, so comparing the end of the line is
  // enough. Each separate mapping has its own line.
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) ++count;
  }
  return count;
}

// Every test gets a fixture object of its own, and with it a folder that no other test has
// touched.
class FSDirectoryTest : public testing::Test {
 protected:
  TempFolder folder;
};

TEST_F(FSDirectoryTest, PathEndsWithOneSeparatorWhetherGivenOrNot) {
  const WString path = folder.WidePath();
  EXPECT_EQ(FSDirectory(path, false).GetPath(), path + u"/");
  EXPECT_EQ(FSDirectory(path + u"/", false).GetPath(), path + u"/");
  // A trailing backslash is also taken as a separator and replaced by the slash.
  EXPECT_EQ(FSDirectory(path + u"\\", false).GetPath(), path + u"/");
}

// The second argument of MakeFSDirectory asks for an empty folder: an existing one loses its
// files, a missing one is created. With false the folder must already exist.
TEST_F(FSDirectoryTest, CreateEmptyEmptiesCreatesOrRefuses) {
  Touch(folder.Child("one"));
  Touch(folder.Child("two"));
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), true);
  std::vector<WString> names;
  EXPECT_TRUE(dir->List(names));
  EXPECT_TRUE(names.empty());

  const std::string fresh = folder.Child("fresh");
  MakeFSDirectory(WidenLatin1(fresh), true);
  EXPECT_TRUE(Exists(fresh));

  Touch(folder.Child("plain"));
  // The same plain file gives 18 when a folder is to be created in its place and 20 when one is
  // expected there. Code 19 below is a folder that cannot be created because its parent is
  // missing.
  EXPECT_EQ(ErrorCodeOf([&] { MakeFSDirectory(WidenLatin1(folder.Child("plain")), true); }), 18);
  EXPECT_EQ(ErrorCodeOf([&] { MakeFSDirectory(WidenLatin1(folder.Child("plain")), false); }), 20);
  EXPECT_EQ(ErrorCodeOf([&] { MakeFSDirectory(WidenLatin1(folder.Child("no/such")), true); }), 19);
  EXPECT_EQ(ErrorCodeOf([&] { MakeFSDirectory(WidenLatin1(folder.Child("missing")), false); }), 20);

  ::mkdir(folder.Child("fresh/sub").c_str(), 0777);
  // The text is made up for this test and stored under code 17 plus 2. It lets the message show
  // which entry stopped the emptying, here the sub-folder, by its bare name.
  InsertErrorTemplate(17 + 2, u"cannot delete %ls");
  try {
    MakeFSDirectory(WidenLatin1(fresh), true);
    FAIL();
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 17);
    EXPECT_EQ(e.message, u"cannot delete sub");
  }
  // The store is shared with the other tests, which must not see the made-up text.
  ClearErrorTemplatesForTesting();
}

TEST_F(FSDirectoryTest, ListShowsSubFoldersAndToleratesAVanishedFolder) {
  Touch(folder.Child("f"));
  ::mkdir(folder.Child("d").c_str(), 0777);
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  // The entry already in the vector must survive: List appends and leaves clearing to the caller.
  std::vector<WString> names{u"kept"};
  EXPECT_TRUE(dir->List(names));
  // The file system returns entries in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WString>{u"d", u"f", u"kept"}));

  // The object has to be made while the folder exists, since opening a missing one raises 20.
  Ref<Directory> gone = MakeFSDirectory(WidenLatin1(folder.Child("d")), false);
  ::rmdir(folder.Child("d").c_str());
  names.clear();
  // A folder that has vanished counts as empty, unlike one that exists but cannot be read, which
  // raises 21 in the tests below.
  EXPECT_TRUE(gone->List(names));
  EXPECT_TRUE(names.empty());
}

// A name that is not UTF-8 is listed with its bytes held, and that name
// opens, stats and deletes the file.
TEST_F(FSDirectoryTest, NamesThatAreNotUtf8AreListedOpenedAndDeleted) {
  // The byte E9 followed by '.' is not valid UTF-8.
  Touch(folder.Child("caf\xE9.txt"), "latin");
  ::mkdir(folder.Child("r\xE9sum\xE9").c_str(), 0777);
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  std::vector<WString> names;
  EXPECT_TRUE(dir->List(names));
  std::sort(names.begin(), names.end());
  // Each undecodable byte becomes the surrogate 0xDC00 plus its value, so E9 is held as DCE9.
  // Valid UTF-8 never decodes to a lone surrogate, so the name can be turned back into its exact
  // bytes.
  EXPECT_EQ(names, (std::vector<WString>{u"caf\xDCE9.txt", u"r\xDCE9sum\xDCE9"}));
  FileInfo info;
  ASSERT_EQ(GetFileInfo(folder.WidePath() + u"/r\xDCE9sum\xDCE9", info), 0);
  EXPECT_EQ(info.kind, FileInfo::Kind::kFolder);
  ASSERT_EQ(GetFileInfo(folder.WidePath() + u"/caf\xDCE9.txt", info), 0);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(dir->FileLength(u"caf\xDCE9.txt"), 5u);
  EXPECT_TRUE(dir->DeleteFile(u"caf\xDCE9.txt"));
  EXPECT_FALSE(Exists(folder.Child("caf\xE9.txt")));
}

TEST_F(FSDirectoryTest, ListOfAnUnreadableFolderRaises21) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string locked = folder.Child("locked");
  ::mkdir(locked.c_str(), 0777);
  // Made before the permissions are taken away, so the error checked below is that of the listing.
  Ref<Directory> dir = MakeFSDirectory(WidenLatin1(locked), false);
  ::chmod(locked.c_str(), 0);
  std::vector<WString> names;
  EXPECT_EQ(ErrorCodeOf([&] { dir->List(names); }), 21);
  ::chmod(locked.c_str(), 0700);
}

// Permissions do not bind root, but the descriptor limit does: with every
// descriptor taken the folder cannot be opened, which must not pass for an
// empty folder.
TEST_F(FSDirectoryTest, ListOfAFolderThatCannotBeOpenedRaises21) {
  Touch(folder.Child("f"));
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  // A first listing while descriptors are free: UndefinedBehaviorSanitizer
  // needs one the first time it checks the call's object type.
  std::vector<WString> names;
  ASSERT_TRUE(dir->List(names));
  names.clear();
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // A low limit keeps the loop below short. The minimum avoids raising a limit that is already
  // under 64.
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 64);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  // Opens files until the call fails, which leaves no descriptor free for the listing.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
  // Saved at once, because the calls that follow may overwrite errno.
  const int openErrno = errno;
  // The code is only stored here. A failed assertion at this point would leave the test with every
  // descriptor taken and the limit still lowered.
  const int32_t code = ErrorCodeOf([&] { dir->List(names); });
  for (int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  // Confirms that the loop ended because the descriptors ran out and not for some other reason,
  // without which the result would prove nothing.
  ASSERT_EQ(openErrno, EMFILE);
  EXPECT_EQ(code, 21);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(dir->List(names));
  EXPECT_EQ(names, std::vector<WString>{u"f"});
}

TEST_F(FSDirectoryTest, MissingFileForReadingRaises12WithoutCreatingIt) {
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  EXPECT_EQ(ErrorCodeOf([&] { dir->OpenFile(u"absent", true); }), 12);
  // Asking for a writable mapping does not create the file either.
  EXPECT_EQ(ErrorCodeOf([&] { dir->OpenMappedFile(u"absent", false); }), 12);
  EXPECT_FALSE(Exists(folder.Child("absent")));
}

TEST_F(FSDirectoryTest, FailedOpenSurfacesAtTheFirstTransfer) {
  const std::string sub = folder.Child("sub");
  ::mkdir(sub.c_str(), 0777);
  Ref<Directory> dir = MakeFSDirectory(WidenLatin1(sub), false);
  ::rmdir(sub.c_str());
  // Opening for writing reports nothing even though the folder is gone. A caller learns of it from
  // the first write or flush, as code 14.
  Ref<File> file = dir->OpenFile(u"x", false);
  EXPECT_EQ(ErrorCodeOf([&] { file->Write("a", 1, 0); }), 14);
  EXPECT_EQ(ErrorCodeOf([&] { file->Flush(); }), 14);
}

TEST_F(FSDirectoryTest, ClosedFileFailsItsTransfers) {
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  Ref<File> file = dir->OpenFile(u"x", false);
  file->Write("abc", 3, 0);
  // The file object outlives its descriptor here, so later transfers must fail with their usual
  // codes, 13 for reading and 14 for writing.
  static_cast<FSFile*>(file.get())->Close();
  char c;
  EXPECT_EQ(ErrorCodeOf([&] { file->Read(&c, 1, 0); }), 13);
  EXPECT_EQ(ErrorCodeOf([&] { file->Write("a", 1, 0); }), 14);
}

TEST_F(FSDirectoryTest, MappingAlignsItsViewTo64KilobytesAndReleasesIt) {
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  // Longer than 65536 bytes, so that a view can start at the second 64-kilobyte boundary.
  Bytes data(70200);
  // Multiplying alone would repeat every 256 bytes. The added block number makes bytes 256 apart
  // differ: offset 0 holds 0 and offset 256 holds 1.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  WriteAllBytes(*dir, u"m", data);
  const std::string path = folder.Child("m");
  Ref<File> file = dir->OpenFile(u"m", true);
  {
    // The offset 70000 is no multiple of 65536, so the mapping has to start earlier, and Data()
    // must point at the requested byte inside it.
    Ref<MappedFile> view = file->Map(70000, 100);
    EXPECT_EQ(std::memcmp(view->Data(), data.data() + 70000, 100), 0);
    // The view starts at 65536: the data lie 4464 bytes into it.
    EXPECT_EQ(view->Data()[-4464], data[65536]);
    // Going back 4464 bytes reaches the start of the mapping, which the system places on a page
    // boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(view->Data() - 4464) % ::getpagesize(), 0u);
    EXPECT_EQ(MappingsOf(path), 1);
  }
  // The file is still open, so it was the end of the view that released the mapping.
  EXPECT_EQ(MappingsOf(path), 0);

  // 70100 + 101 is 70201, one byte more than the file has.
  EXPECT_EQ(ErrorCodeOf([&] { file->Map(70100, 101); }), 28);  // past the end
  EXPECT_EQ(ErrorCodeOf([&] { file->Map(0, 0); }), 28);
}

TEST_F(FSDirectoryTest, WritableMappingChangesTheFile) {
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  WriteAllBytes(*dir, u"w", {1, 2, 3, 4});
  {
    // False asks for a writable view. The block ends it before the file is read back.
    Ref<MappedFile> view = dir->OpenMappedFile(u"w", false);
    view->Data()[2] = 9;
  }
  EXPECT_EQ(ReadAllBytes(*dir, u"w"), (Bytes{1, 2, 9, 4}));
  Ref<MappedFile> readOnly = dir->OpenMappedFile(u"w", true);
  EXPECT_EQ(readOnly->Data()[2], 9);
}

TEST_F(FSDirectoryTest, DeletingACachedFileWaitsForItsLastReference) {
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  WriteAllBytes(*dir, u"c", {1, 2, 3});
  Ref<File> first = dir->OpenCachedFile(u"c");
  Ref<File> second = dir->OpenCachedFile(u"c");
  // Opening a cached name twice gives the same object, so both holders share its fate when the
  // file is deleted.
  EXPECT_EQ(first.get(), second.get());

  // Success here means that the deletion is accepted. The file stays on disk while someone still
  // holds it.
  EXPECT_TRUE(dir->DeleteFile(u"c"));
  EXPECT_TRUE(Exists(folder.Child("c")));
  dir->ReleaseCachedFile(first);
  first = nullptr;
  EXPECT_TRUE(Exists(folder.Child("c")));
  uint8_t b;
  // One holder has let go, and the other must still be able to read.
  second->Read(&b, 1, 2);
  EXPECT_EQ(b, 3);
  // This was the last reference, and dropping it carries out the deletion.
  second = nullptr;
  EXPECT_FALSE(Exists(folder.Child("c")));
}

TEST_F(FSDirectoryTest, ANewFileOfADeletedCachedNameSurvivesTheOldOne) {
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  WriteAllBytes(*dir, u"c", {1, 2, 3});
  Ref<File> old = dir->OpenCachedFile(u"c");
  // The view is held on its own, so the old contents must outlast both the deletion and the file
  // reference.
  Ref<MappedFile> view = old->Map(0, 3);
  EXPECT_TRUE(dir->DeleteFile(u"c"));
  // The name is free again at once, although the old file is still in use under it.
  WriteAllBytes(*dir, u"c", {7, 8});
  // The old readers still see their data...
  uint8_t b;
  old->Read(&b, 1, 2);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(view->Data()[2], 3);
  // ...and releasing them leaves the new file alone.
  dir->ReleaseCachedFileByName(u"c");
  old = nullptr;
  view = nullptr;
  // A pending deletion that merely removed the name when the last reader left would take the new
  // file with it.
  EXPECT_EQ(ReadAllBytes(*dir, u"c"), (Bytes{7, 8}));
}

TEST_F(FSDirectoryTest, NamesThatCouldLeaveTheFolderAreRefused) {
  // The folder lies one level down so that "../outside" names a real file, which a missing check
  // would reach.
  Ref<Directory> dir = MakeFSDirectory(WidenLatin1(folder.Child("inner")), true);
  Touch(folder.Child("outside"));
  WriteAllBytes(*dir, u"ok", {1});
  // The length given for "a\0b" keeps the embedded zero; without it the string would end there and
  // be the ordinary name "a". The list also covers both separators, the two dot names and control
  // characters up to 7F.
  const WString bad[] = {u"", u".", u"..", u"../outside", u"a/b", u"a\\b", WString(u"a\0b", 3), u"a\nb", u"\x7F"};
  for (const WString& name : bad) {
    SCOPED_TRACE(ToUtf8String(name));
    // Calls that return a file, a length or a time raise 12 for a bad name, while those that
    // return a bool answer false.
    EXPECT_EQ(ErrorCodeOf([&] { dir->OpenFile(name, false); }), 12);
    EXPECT_EQ(ErrorCodeOf([&] { dir->OpenFile(name, true); }), 12);
    EXPECT_EQ(ErrorCodeOf([&] { dir->FileLength(name); }), 12);
    EXPECT_EQ(ErrorCodeOf([&] { dir->FileModified(name); }), 12);
    EXPECT_EQ(ErrorCodeOf([&] { dir->OpenMappedFile(name, true); }), 12);
    EXPECT_FALSE(dir->FileExists(name));
    EXPECT_FALSE(dir->DeleteFile(name));
    EXPECT_FALSE(dir->RenameFile(name, u"ok"));
    // Source and target are checked separately, so a good name on one side does not let a bad one
    // through on the other.
    EXPECT_FALSE(dir->RenameFile(u"ok", name));
    EXPECT_FALSE(dir->ReplaceFile(name, u"ok"));
    EXPECT_FALSE(dir->ReplaceFile(u"ok", name));
  }
  // "ok" is still there to delete, so none of the refused renames and replacements moved it.
  EXPECT_TRUE(dir->DeleteFile(u"ok"));
  EXPECT_TRUE(Exists(folder.Child("outside")));
  try {
    dir->OpenFile(u"../outside", true);
    ADD_FAILURE() << "a name outside the folder was opened";
  } catch (const ServerRuntimeError& e) {
    EXPECT_NE(e.message.find(u"Invalid file name \"../outside\""), WString::npos);
  }
  // Ordinary names, non-ASCII ones included, work.
  WriteAllBytes(*dir, u"caf\u00E9 \U0001F600.dat", {1});
  // The accented letter is stored as two bytes and the emoji, a surrogate pair in the wide name,
  // as one four-byte sequence.
  EXPECT_TRUE(Exists(folder.Child("inner/caf\xC3\xA9 \xF0\x9F\x98\x80.dat")));
  std::vector<WString> names;
  dir->List(names);
  EXPECT_EQ(names, std::vector<WString>{u"caf\u00E9 \U0001F600.dat"});
}

TEST_F(FSDirectoryTest, SizesAreSixtyFourBits) {
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  // This is 5368709123. Cut to 32 bits it would read 1073741827, a plausible size, so the
  // comparison has to be exact.
  const uint64_t size = (uint64_t{5} << 30) + 3;  // sparse: takes no space
  const int fd = ::open(folder.Child("big").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
  EXPECT_EQ(dir->FileLength(u"big"), size);
  EXPECT_EQ(dir->OpenFile(u"big", true)->Length(), size);
  FileInfo info;
  ASSERT_EQ(GetFileInfo(folder.Child("big"), info), 0);
  EXPECT_EQ(info.size, size);
  EXPECT_EQ(info.mode, FileInfo::kRegular);

  // A write and a read beyond 4 GiB land where they are asked.
  Ref<File> file = dir->OpenFile(u"big", false);
  // Writes right at the end of the file, so the three bytes extend it.
  file->Write("xyz", 3, size);
  char back[3];
  dir->OpenFile(u"big", true)->Read(back, 3, size);
  EXPECT_EQ(std::memcmp(back, "xyz", 3), 0);
}

TEST_F(FSDirectoryTest, StatusOfFoldersAndFiles) {
  FileInfo info;
  ASSERT_EQ(GetFileInfo(folder.WidePath(), info), 0);
  EXPECT_EQ(info.mode, FileInfo::kFolder);
  EXPECT_EQ(GetFileInfo(folder.Child("none"), info), -1);
  EXPECT_FALSE(FileExists(folder.Child("none")));
  EXPECT_TRUE(FileExists(folder.path()));

  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  WriteAllBytes(*dir, u"t", {1});
  const time_t now = std::time(nullptr);
  // The clock is read after the write, so a few seconds of difference are allowed.
  EXPECT_LE(std::abs(dir->FileModified(u"t") - now), 5);
  // The time asked by name and the time asked of the open file must agree.
  EXPECT_EQ(dir->OpenFile(u"t", true)->ModificationTime(), dir->FileModified(u"t"));
}

// The kind is the entry's own: a link is a link whatever it names, and the
// mode is that of what it names.
TEST_F(FSDirectoryTest, TheKindOfAnEntryDoesNotFollowLinks) {
  // This file is also what the link "to-file" names.
  WriteAllBytes(*MakeFSDirectory(folder.WidePath(), false), u"file", {1});
  ASSERT_EQ(::symlink(folder.path().c_str(), folder.Child("to-folder").c_str()), 0);
  ASSERT_EQ(::symlink(folder.Child("file").c_str(), folder.Child("to-file").c_str()), 0);
  ASSERT_EQ(::mkfifo(folder.Child("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    FileInfo::Kind kind;
    uint32_t mode;
  };
  // The mode tells folders from everything else here: the FIFO has the mode of a regular file, and
  // only its kind sets it apart.
  for (const Case& c : {Case{"file", FileInfo::Kind::kRegular, FileInfo::kRegular},
                        Case{"to-folder", FileInfo::Kind::kLink, FileInfo::kFolder},
                        Case{"to-file", FileInfo::Kind::kLink, FileInfo::kRegular},
                        Case{"fifo", FileInfo::Kind::kOther, FileInfo::kRegular}}) {
    SCOPED_TRACE(c.name);
    FileInfo info;
    ASSERT_EQ(GetFileInfo(folder.Child(c.name), info), 0);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.mode, c.mode);
  }
  FileInfo info;
  ASSERT_EQ(GetFileInfo(folder.WidePath(), info), 0);
  EXPECT_EQ(info.kind, FileInfo::Kind::kFolder);
  // A link to nothing has no status to read.
  ASSERT_EQ(::symlink(folder.Child("none").c_str(), folder.Child("dangling").c_str()), 0);
  EXPECT_EQ(GetFileInfo(folder.Child("dangling"), info), -1);
}

TEST_F(FSDirectoryTest, RemoveFileDeletesAFileAndNothingElse) {
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  WriteAllBytes(*dir, u"t", {1});
  EXPECT_TRUE(RemoveFile(folder.Child("t")));
  EXPECT_FALSE(Exists(folder.Child("t")));
  // A file that is already gone is reported as false, not as an error.
  EXPECT_FALSE(RemoveFile(folder.Child("t")));
  // A folder is refused, so a wrong path cannot remove one.
  EXPECT_FALSE(RemoveFile(folder.path()));
  EXPECT_TRUE(Exists(folder.path()));
}

TEST_F(FSDirectoryTest, DeleteAllRemovesTheFolder) {
  const std::string sub = folder.Child("sub");
  Ref<Directory> dir = MakeFSDirectory(WidenLatin1(sub), true);
  WriteAllBytes(*dir, u"a", {1});
  WriteAllBytes(*dir, u"b", {2});
  // Deletes the files and then the folder itself, whereas creating with true keeps the folder.
  EXPECT_TRUE(dir->DeleteAll());
  EXPECT_FALSE(Exists(sub));
  // The folder no longer exists, so a second call has nothing to remove and returns false.
  EXPECT_FALSE(dir->DeleteAll());
}

TEST(ProgramDirectoryTest, FolderOfTheRunningProgram) {
  const WString dir = GetProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), u'/');
  FileInfo info;
  EXPECT_EQ(GetFileInfo(dir, info), 0);
  const WString parent = GetProgramParentDirectory();
  EXPECT_EQ(parent.back(), u'/');
  // Both paths end in a slash, so the parent must be a true beginning of the program's folder:
  // "/a/" for "/a/bin/".
  EXPECT_EQ(dir.compare(0, parent.size(), parent), 0);
  EXPECT_LT(parent.size(), dir.size());
}

TEST(ResolvedPathTest, LinksAndDotsResolveAndOnlyPathsInsideTheFolderCount) {
  TempFolder temp;
  ASSERT_EQ(::mkdir(temp.Child("root").c_str(), 0755), 0);
  // The name begins with that of the other folder, so comparing the paths without a separator
  // would wrongly count its files as inside "root".
  ASSERT_EQ(::mkdir(temp.Child("rootless").c_str(), 0755), 0);
  std::ofstream(temp.Child("root/inside.txt")) << "x";
  std::ofstream(temp.Child("rootless/outside.txt")) << "x";
  ASSERT_EQ(::symlink(temp.Child("rootless/outside.txt").c_str(), temp.Child("root/out-link").c_str()), 0);
  // The folder is resolved too, because the temporary folder may itself be reached through a link
  // and would then not match the resolved paths.
  const std::string root = ResolvedNativePath(UTF8ToWide(temp.Child("root")));
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(ResolvedNativePath(UTF8ToWide(temp.Child("root/../root/./inside.txt"))), root + "/inside.txt");
  // A path that does not exist resolves to the empty string.
  EXPECT_EQ(ResolvedNativePath(UTF8ToWide(temp.Child("root/missing.txt"))), "");

  const struct {
    std::string path;
    bool inside;
  } kCases[] = {
      {temp.Child("root/inside.txt"), true},
      {temp.Child("root/out-link"), false},  // resolves to the sibling folder
      {temp.Child("rootless/outside.txt"), false},  // shares the folder's name as a prefix
      {temp.Child("root"), false},  // the folder itself
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsInsideResolvedFolder(root, ResolvedNativePath(UTF8ToWide(c.path))), c.inside);
  }
  // The root already ends in a separator. Adding another before comparing would give "//", which
  // no resolved path begins with.
  EXPECT_TRUE(IsInsideResolvedFolder("/", root));
  // An empty folder is what a failed resolution yields, and it must contain nothing.
  EXPECT_FALSE(IsInsideResolvedFolder("", root));
}

}  // namespace
}  // namespace Toveld
