// The process's bound on open descriptors: many more files than the limit
// of descriptors are read whole (each opens again when the cache gave its
// descriptor back), a file whose name another file took since is refused
// rather than read, a folder walk takes the descriptors of idle files when
// none is left, and every failure the system reports says its cause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/DescriptorCache.h"
#include "runtime/FSDirectory.h"
#include "runtime/FSFile.h"
#include "runtime/InputStream.h"
#include "runtime/OpenedFolder.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::WithDescriptorLimit;
using Testing::OpenDescriptorsUnder;

std::string ContentOf(int i) { return "file " + std::to_string(i) + std::string(3000, static_cast<char>('a' + i % 26)); }

void Write(const std::string& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

WString NameOf(int i) { return UTF8ToWide("f" + std::to_string(i)); }

// The first and the last 8 bytes of the file, read through it.
std::string Ends(File& file) {
  std::string ends(16, '\0');
  file.Read(ends.data(), 8, 0);
  file.Read(ends.data() + 8, 8, file.Length() - 8);
  return ends;
}

std::string Ends(const std::string& contents) { return contents.substr(0, 8) + contents.substr(contents.size() - 8); }

class DescriptorCacheTest : public ::testing::Test {
 protected:
  TempFolder folder;
};

// The index keeps every segment file it opened (in its folder's table) and
// maps some; a process that opened more of them than it may hold
// descriptors reads each whole, and still creates files.
TEST_F(DescriptorCacheTest, FilesBeyondTheLimitOfDescriptorsAreReadWholeWithinIt) {
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) Write(folder.Child(ToUtf8String(NameOf(i))), ContentOf(i));
  const int result = WithDescriptorLimit(40, [&] {
    Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
    std::vector<Ref<File>> files;
    std::vector<Ref<InputStream>> mapped;
    for (int i = 0; i < kFiles; ++i) {
      files.push_back(dir->OpenCachedFile(NameOf(i)));
      if (Ends(*files.back()) != Ends(ContentOf(i))) return 1;
      if (i % 3 == 0) mapped.push_back(InputStream::OpenMapped(files.back()));
    }
    // Read again, in another order: each file opens again as needed.
    for (int i = kFiles - 1; i >= 0; --i) {
      if (Ends(*files[static_cast<size_t>(i)]) != Ends(ContentOf(i))) return 2;
    }
    for (size_t m = 0; m < mapped.size(); ++m) {
      mapped[m]->Seek(0);
      if (mapped[m]->ReadByte() != 'f') return 3;
    }
    Ref<OutputStream> out = dir->CreateOutput(u"written");
    out->WriteString(u"room to write");
    out->Close();
    out = nullptr;
    if (static_cast<size_t>(OpenDescriptorsUnder(folder.path())) > DescriptorCache::Instance().Bound()) return 4;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// A descriptor given back is taken again at the next read, of the very
// file it was: once another file has taken the name, the old one is out of
// reach and says so.
TEST_F(DescriptorCacheTest, AGivenBackDescriptorOpensTheSameFileAgainOrNone) {
  Write(folder.Child("a"), ContentOf(1));
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  Ref<File> file = dir->OpenCachedFile(u"a");
  ASSERT_EQ(Ends(*file), Ends(ContentOf(1)));
  ASSERT_EQ(OpenDescriptorsUnder(folder.path()), 1);
  dir->ReleaseIdleDescriptors();
  EXPECT_EQ(OpenDescriptorsUnder(folder.path()), 0);
  EXPECT_EQ(Ends(*file), Ends(ContentOf(1)));
  EXPECT_EQ(OpenDescriptorsUnder(folder.path()), 1);

  Write(folder.Child("b"), ContentOf(2));
  ASSERT_EQ(std::rename(folder.Child("b").c_str(), folder.Child("a").c_str()), 0);
  file->ReleaseDescriptor();
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { Ends(*file); }, &message), 13);
  EXPECT_TRUE(message.ends_with(u": Stale file handle")) << ToUtf8String(message);
}

// A folder walk (a directory crawl's) needs descriptors of its own: when
// the system has none left, it takes those that idle index files hold.
TEST_F(DescriptorCacheTest, AFolderWalkTakesTheDescriptorsOfIdleFilesWhenNoneIsLeft) {
  constexpr int kFiles = 8;
  for (int i = 0; i < kFiles; ++i) Write(folder.Child(ToUtf8String(NameOf(i))), ContentOf(i));
  ASSERT_EQ(::mkdir(folder.Child("sub").c_str(), 0755), 0);
  Write(folder.Child("sub/leaf"), "leaf");
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  std::vector<Ref<File>> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(dir->OpenCachedFile(NameOf(i)));
    ASSERT_EQ(Ends(*files.back()), Ends(ContentOf(i)));
  }
  // A first walk while descriptors are free (see below: the sanitizer's
  // first type check).
  std::unique_ptr<OpenedFolder> warm;
  ASSERT_EQ(OpenedFolder::Open(folder.WidePath(), warm), 0);
  warm.reset();
  const int result = WithDescriptorLimit(16, [&] {
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    int failed = 0;
    std::unique_ptr<OpenedFolder> root;
    std::unique_ptr<OpenedFolder> sub;
    std::vector<WString> names;
    FileDescriptor leaf;
    struct stat status {};
    if (OpenedFolder::Open(folder.WidePath(), root) != 0) {
      failed = 1;
    } else if (root->OpenFolder(u"sub", sub) != 0) {
      failed = 2;
    } else if (sub->List(names) != 0 || names != std::vector<WString>{u"leaf"}) {
      failed = 3;
    } else if (sub->OpenFile(u"leaf", leaf, status) != 0 || status.st_size != 4) {
      failed = 4;
    }
    for (int fd : taken) ::close(fd);
    return failed;
  });
  EXPECT_EQ(result, 0);
  // The files whose descriptors went open again.
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(Ends(*files[static_cast<size_t>(i)]), Ends(ContentOf(i))) << i;
}

// What the system says of a failure ends the error's message, and its
// number is kept: a full disk, no descriptor left, a read past the end.
TEST_F(DescriptorCacheTest, EveryFailureOfTheSystemEndsWithItsCause) {
  ASSERT_EQ(::symlink("/dev/full", folder.Child("full").c_str()), 0);
  Write(folder.Child("short"), "12345");
  FSDirectory dir(folder.WidePath(), false);
  const auto expectCause = [](const auto& action, int32_t code, int systemError, const std::u16string& cause) {
    try {
      action();
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, code);
      EXPECT_EQ(e.systemError, systemError);
      EXPECT_TRUE(e.message.ends_with(cause)) << ToUtf8String(e.message);
    }
  };
  {
    SCOPED_TRACE("a full disk");
    Ref<FSFile> full = MakeRef<FSFile>(dir, u"full", File::kReadWrite);
    expectCause([&] { full->Write("x", 1, 0); }, 14, ENOSPC, u": No space left on device");
  }
  {
    SCOPED_TRACE("a read past the end");
    Ref<File> file = dir.OpenFile(u"short", true);
    char buffer[16];
    expectCause([&] { file->Read(buffer, sizeof buffer, 0); }, 13, 0, u": the file ends before them");
  }
  {
    SCOPED_TRACE("no descriptor left");
    // A first listing and read while descriptors are free:
    // UndefinedBehaviorSanitizer needs one the first time it checks a
    // call's object type.
    std::vector<WString> names;
    dir.List(names);
    char byte;
    dir.OpenFile(u"short", true)->Read(&byte, 1, 0);
    const int result = WithDescriptorLimit(8, [&] {
      std::vector<int> taken;
      for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
      int failed = 0;
      try {
        dir.OpenFile(u"short", true)->Read(&byte, 1, 0);
      } catch (const ServerRuntimeError& e) {
        if (e.code == 13 && e.systemError == EMFILE && e.message.ends_with(u": Too many open files")) failed |= 1;
      }
      try {
        dir.List(names);
      } catch (const ServerRuntimeError& e) {
        if (e.code == 21 && e.systemError == EMFILE && e.message.ends_with(u": Too many open files")) failed |= 2;
      }
      for (int fd : taken) ::close(fd);
      return failed == 3 ? 0 : 1 + failed;
    });
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
}  // namespace Toveld
