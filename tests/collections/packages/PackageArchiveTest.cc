// The zip side of delta packages: entries named by bare file names and dated
// with the files' local DOS times, and packages whose entries would write
// outside their folder or unpack to more than they declare, refused before
// anything is written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "collections/packages/PackageLimits.h"
#include "collections/packages/PackageReader.h"
#include "collections/packages/PackageWriter.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipFiles.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::ListZip;
using Testing::ReadZipEntry;
using Testing::WriteZip;

class PackageArchiveTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder.Child(name); }
  WString WidePath(const std::string& name) const { return WidenLatin1(Path(name)); }
  // A file with `content` whose last write is at `modified`.
  void MakeFile(const std::string& name, const std::string& content, time_t modified) {
    WriteWholeFile(Path(name), content);
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
  }
  // Files extracted into `out`.
  std::vector<std::string> Extracted() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
    return names;
  }
  // Extracts the package `name` into `out`; the error's code.
  int32_t Extract(const std::string& name, uint64_t limit = PackageLimits::kDefaultMaxPackageBytes) {
    return ErrorCodeOf([&] {
      PackageReader reader(WidePath(name), limit);
      reader.ExtractAll(*MakeFSDirectory(WidenLatin1(out), false));
    });
  }
  // Rewrites the declared uncompressed size of the archive's one entry in
  // its local header and in its directory entry.
  void DeclareSize(const std::string& name, uint32_t size) {
    std::string bytes = ReadWholeFile(Path(name));
    const auto put = [&](size_t at) {
      for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
    };
    const size_t local = bytes.find(std::string("PK\x03\x04", 4));
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    put(local + 22);
    put(central + 24);
    WriteWholeFile(Path(name), bytes);
  }

  TempFolder folder;
  std::string out = [this] {
    std::filesystem::create_directories(Path("out"));
    return Path("out");
  }();
};

TEST_F(PackageArchiveTest, EntriesAreBareFileNamesDatedWithTheLocalTimeOfTheFile) {
  // Two moments, one with odd seconds (DOS keeps seconds / 2).
  const time_t first = 1'700'000'001;
  const time_t second = 1'262'304'000 + 45 * 60 + 7;
  MakeFile("en4.frq", std::string(40000, 'x'), first);
  MakeFile("collections", "settings", second);
  {
    PackageWriter package(WidePath("p.zip"));
    package.AddFileToZip(WidePath("en4.frq"));
    package.AddFileToZip(WidePath("collections"));
    package.Close();
  }

  const std::vector<Testing::ZipEntryInfo> entries = ListZip(Path("p.zip"));
  ASSERT_EQ(entries.size(), 2u);
  const time_t times[] = {first, second};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(entries[i].name);
    std::tm local{};
    ASSERT_NE(localtime_r(&times[i], &local), nullptr);
    EXPECT_EQ(entries[i].year, local.tm_year + 1900);
    EXPECT_EQ(entries[i].month, local.tm_mon);
    EXPECT_EQ(entries[i].day, local.tm_mday);
    EXPECT_EQ(entries[i].hour, local.tm_hour);
    EXPECT_EQ(entries[i].minute, local.tm_min);
    EXPECT_EQ(entries[i].second, local.tm_sec / 2 * 2);
    uint32_t dosTime = 0;
    ASSERT_TRUE(GetFileDosTime(WidePath(entries[i].name), dosTime));
    EXPECT_EQ(entries[i].dosDate, dosTime);
  }
  EXPECT_EQ(entries[0].name, "en4.frq");
  EXPECT_EQ(entries[1].name, "collections");
  EXPECT_EQ(ReadZipEntry(Path("p.zip"), "en4.frq"), std::string(40000, 'x'));
  EXPECT_EQ(ReadZipEntry(Path("p.zip"), "collections"), "settings");
}

TEST_F(PackageArchiveTest, AFailedWriterLeavesNoPackage) {
  EXPECT_EQ(ErrorCodeOf([&] { PackageWriter(WidePath("missing/p.zip")); }), kErrorOpenOrCreateFile);
  {
    PackageWriter package(WidePath("p.zip"));
    EXPECT_EQ(ErrorCodeOf([&] { package.AddFileToZip(WidePath("absent")); }), kErrorOpenOrCreateFile);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("p.zip"))) << "an unfinished package is deleted";
}

TEST_F(PackageArchiveTest, EntriesThatWouldLeaveTheFolderRefuseThePackageBeforeAnythingIsWritten) {
  std::filesystem::create_directories(Path("out/a"));
  const std::string names[] = {"../x", "a/b", "/abs", "", "..", "a\\b",
                               std::string(257, 'n')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A harmless entry comes first: it must not be written either.
    WriteZip(Path("hostile.zip"), {{"first", "data"}, {name, "escaped"}});
    EXPECT_EQ(Extract("hostile.zip"), kErrorOpenPackageEntry);
    EXPECT_EQ(Extracted(), std::vector<std::string>{"a"});
    EXPECT_TRUE(std::filesystem::is_empty(Path("out/a")));
    EXPECT_FALSE(std::filesystem::exists(Path("x")));
    EXPECT_FALSE(std::filesystem::exists("/abs"));
  }
  // A name of 256 bytes is taken.
  WriteZip(Path("long.zip"), {{std::string(255, 'n'), "ok"}});
  EXPECT_EQ(Extract("long.zip"), Testing::kNoError);
}

TEST_F(PackageArchiveTest, AnEntryIsTakenOnlyUpToItsDeclaredSize) {
  // The data is longer than the entry declares: the copy stops at the
  // declared size and the checksum of the whole data does not match.
  WriteZip(Path("long.zip"), {{"en1.frq", std::string(100000, 'z')}});
  DeclareSize("long.zip", 10);
  EXPECT_EQ(Extract("long.zip"), kErrorReadPackage);
  EXPECT_LE(std::filesystem::file_size(Path("out/en1.frq")), 10u);

  // Shorter than declared.
  WriteZip(Path("short.zip"), {{"en1.frq", std::string(100, 'z')}});
  DeclareSize("short.zip", 1000);
  EXPECT_EQ(Extract("short.zip"), kErrorReadPackage);

  // Declared sizes beyond the package limit: nothing is written.
  std::filesystem::remove(Path("out/en1.frq"));
  WriteZip(Path("big.zip"), {{"a", std::string(60, 'a')}, {"b", std::string(60, 'b')}});
  EXPECT_EQ(Extract("big.zip", 100), kErrorReadPackage);
  EXPECT_TRUE(Extracted().empty());
  EXPECT_EQ(Extract("big.zip", 120), Testing::kNoError);
  EXPECT_EQ(Extracted().size(), 2u);
}

TEST_F(PackageArchiveTest, AFileThatIsNoArchiveCannotBeOpened) {
  WriteWholeFile(Path("corrupt.zip"), "PK this is not a zip archive");
  EXPECT_EQ(Extract("corrupt.zip"), kErrorOpenOrCreateFile);
  EXPECT_EQ(Extract("absent.zip"), kErrorOpenOrCreateFile);
}

}  // namespace
}  // namespace Toveld
