// Behaviours every kind of directory shares, run over memory and disk.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/ServerRuntimeError.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;

// Each test gets a directory of the kind under test from the fixture and uses nothing but the
// common interface, so an expectation here has to hold for every kind. A behaviour peculiar to one
// kind does not belong in this suite.
class DirectoryTest : public DirectoryFixture {
 protected:
  // Sorted, because the tests compare whole lists and should not depend on the order in which List
  // reports the names.
  std::vector<WString> Names() {
    std::vector<WString> names;
    EXPECT_TRUE(dir->List(names));
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_P(DirectoryTest, CreateListLengthAndDelete) {
  WriteAllBytes(*dir, u"a", {1, 2, 3});
  WriteAllBytes(*dir, u"b", {});
  EXPECT_EQ(Names(), (std::vector<WString>{u"a", u"b"}));
  EXPECT_TRUE(dir->FileExists(u"a"));
  EXPECT_FALSE(dir->FileExists(u"c"));
  EXPECT_EQ(dir->FileLength(u"a"), 3u);
  EXPECT_EQ(dir->FileLength(u"b"), 0u);
  // The modification time is compared with the clock a little later, so a difference of up to five
  // seconds is accepted.
  EXPECT_LE(std::abs(dir->FileModified(u"a") - std::time(nullptr)), 5);

  // Asking about or opening a missing file raises 12, whereas deleting one, as the second
  // DeleteFile below shows, just returns false.
  EXPECT_EQ(ErrorCodeOf([&] { dir->FileLength(u"c"); }), 12);
  EXPECT_EQ(ErrorCodeOf([&] { dir->FileModified(u"c"); }), 12);
  EXPECT_EQ(ErrorCodeOf([&] { dir->OpenFile(u"c", true); }), 12);
  EXPECT_EQ(ErrorCodeOf([&] { dir->OpenInput(u"c"); }), 12);

  EXPECT_TRUE(dir->DeleteFile(u"a"));
  EXPECT_FALSE(dir->DeleteFile(u"a"));
  EXPECT_EQ(Names(), std::vector<WString>{u"b"});
}

TEST_P(DirectoryTest, OpeningForWritingEmptiesAnExistingFile) {
  WriteAllBytes(*dir, u"a", {1, 2, 3});
  // The second argument chooses the mode: false opens with kCreate and cuts the three bytes to
  // none at once, before anything is written; true opens with kRead and leaves the contents alone.
  Ref<File> file = dir->OpenFile(u"a", false);
  EXPECT_EQ(file->GetMode(), File::kCreate);
  EXPECT_EQ(file->Length(), 0u);
  EXPECT_EQ(dir->FileLength(u"a"), 0u);
  EXPECT_EQ(dir->OpenFile(u"a", true)->GetMode(), File::kRead);
}

TEST_P(DirectoryTest, RenameNeverReplacesButReplaceDoes) {
  WriteAllBytes(*dir, u"a", {1});
  WriteAllBytes(*dir, u"b", {2});
  // A refused rename must leave both files as they were, which is why the two contents differ and
  // are both read again.
  EXPECT_FALSE(dir->RenameFile(u"a", u"b"));
  EXPECT_EQ(ReadAllBytes(*dir, u"a"), Bytes{1});
  EXPECT_EQ(ReadAllBytes(*dir, u"b"), Bytes{2});
  EXPECT_FALSE(dir->RenameFile(u"missing", u"c"));

  EXPECT_TRUE(dir->RenameFile(u"a", u"c"));
  EXPECT_EQ(Names(), (std::vector<WString>{u"b", u"c"}));
  EXPECT_EQ(ReadAllBytes(*dir, u"c"), Bytes{1});

  // Here the target exists and is overwritten: "b" takes the byte 1 that began in "a", and the
  // name "c" disappears.
  EXPECT_TRUE(dir->ReplaceFile(u"c", u"b"));
  EXPECT_EQ(Names(), std::vector<WString>{u"b"});
  EXPECT_EQ(ReadAllBytes(*dir, u"b"), Bytes{1});
  EXPECT_FALSE(dir->ReplaceFile(u"missing", u"b"));
  EXPECT_TRUE(dir->Sync());
}

TEST_P(DirectoryTest, CachedFilesAreSharedUntilReleased) {
  WriteAllBytes(*dir, u"a", {1, 2});
  Ref<File> first = dir->OpenCachedFile(u"a");
  Ref<File> second = dir->OpenCachedFile(u"a");
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first->GetMode(), File::kRead);
  dir->ReleaseCachedFile(first);
  Ref<File> third = dir->OpenCachedFile(u"a");
  // The release dropped the table's entry although `second` still refers to the old file. That
  // reference also keeps the old object alive, so its address cannot be reused and the comparison
  // of pointers is meaningful.
  EXPECT_NE(third.get(), second.get());
  dir->ReleaseCachedFileByName(u"a");
  dir->ReleaseCachedFileByName(u"a");  // not cached any more: nothing happens
  EXPECT_EQ(ErrorCodeOf([&] { dir->OpenCachedFile(u"missing"); }), 12);
}

// Deleting a file must also take its entry out of the table of cached files. Otherwise the next
// open under the same name would return the old two-byte file instead of the new three-byte one.
TEST_P(DirectoryTest, ADeletedCachedNameServesTheNewFileOnly) {
  WriteAllBytes(*dir, u"a", {1, 2});
  Ref<File> old = dir->OpenCachedFile(u"a");
  EXPECT_TRUE(dir->DeleteFile(u"a"));
  WriteAllBytes(*dir, u"a", {7, 8, 9});

  Ref<File> fresh = dir->OpenCachedFile(u"a");
  ASSERT_NE(fresh.get(), old.get());
  EXPECT_EQ(fresh->Length(), 3u);
  uint8_t b;
  fresh->Read(&b, 1, 0);
  EXPECT_EQ(b, 7);
  old->Read(&b, 1, 1);  // the old holder still reads its own data
  EXPECT_EQ(b, 2);

  // Releasing the old file leaves the new one's entry in the table.
  dir->ReleaseCachedFile(old);
  old = nullptr;
  // Getting `fresh` again shows that a release goes by the file object and not by its name; a
  // release by name would have dropped the new entry, as both files are called "a".
  EXPECT_EQ(dir->OpenCachedFile(u"a").get(), fresh.get());
  dir->ReleaseCachedFile(fresh);
  fresh = nullptr;
  EXPECT_EQ(ReadAllBytes(*dir, u"a"), (Bytes{7, 8, 9}));
}

TEST_P(DirectoryTest, MappedFileShowsTheWholeFile) {
  Bytes data(3000);
  // The values repeat every 256 bytes, so index 300 holds 44; a view shifted by less than that
  // would not match.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  WriteAllBytes(*dir, u"m", data);
  Ref<MappedFile> view = dir->OpenMappedFile(u"m", true);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), view->Data()));
  EXPECT_EQ(ErrorCodeOf([&] { dir->OpenMappedFile(u"missing", true); }), 12);
}

TEST_P(DirectoryTest, StreamsRoundTrip) {
  Ref<OutputStream> out = dir->CreateOutput(u"s", 4096);
  for (int i = 0; i < 1000; ++i) {
    out->WriteVInt(static_cast<uint32_t>(i * 1000));
    out->WriteString(u"w\u00FC\u4E2D");
    out->WriteLong(-i);
  }
  // Taken before Close, so the directory's own figure agrees only if the buffered bytes have
  // reached the file.
  const uint64_t length = out->Length();  // flushes
  EXPECT_EQ(length, dir->FileLength(u"s"));
  out->Close();
  Ref<InputStream> in = dir->OpenInput(u"s", 100);
  WString s;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(in->ReadVInt(), static_cast<uint32_t>(i * 1000));
    in->ReadString(s);
    ASSERT_EQ(s, u"w\u00FC\u4E2D");
    ASSERT_EQ(static_cast<int64_t>((uint64_t(uint32_t(in->ReadInt())) << 32) | uint32_t(in->ReadInt())), -i);
  }
  // All 1000 records have been consumed, so one more byte lies past the end and must raise an
  // error instead of returning a value.
  EXPECT_THROW(in->ReadByte(), ServerRuntimeError);
}

TEST_P(DirectoryTest, DeleteAllEmptiesTheDirectory) {
  WriteAllBytes(*dir, u"a", {1});
  WriteAllBytes(*dir, u"b", {2});
  EXPECT_TRUE(dir->DeleteAll());
  EXPECT_FALSE(dir->FileExists(u"a"));
  EXPECT_FALSE(dir->FileExists(u"b"));
}

TEST_P(DirectoryTest, ReplaceDurablyPutsTheNewFileInPlace) {
  WriteAllBytes(*dir, u"settings", {1});
  WriteAllBytes(*dir, u"settings.new", {2, 2});
  EXPECT_TRUE(dir->ReplaceDurably(u"settings.new", u"settings"));
  EXPECT_EQ(Names(), std::vector<WString>{u"settings"});
  EXPECT_EQ(ReadAllBytes(*dir, u"settings"), (Bytes{2, 2}));

  // A first version: nothing to replace.
  WriteAllBytes(*dir, u"list.new", {3});
  EXPECT_TRUE(dir->ReplaceDurably(u"list.new", u"list"));
  EXPECT_EQ(ReadAllBytes(*dir, u"list"), Bytes{3});
  // A missing source raises 12 here, while ReplaceFile returns false for it. The existing "list"
  // must survive the failed call, which the next line checks.
  EXPECT_EQ(ErrorCodeOf([&] { (void)dir->ReplaceDurably(u"missing.new", u"list"); }), 12);
  EXPECT_EQ(ReadAllBytes(*dir, u"list"), Bytes{3});
}

TEST_P(DirectoryTest, ReplacePairDurablyReplacesBoth) {
  WriteAllBytes(*dir, u"c.dup", {1});
  WriteAllBytes(*dir, u"c.dup.idx", {1});
  WriteAllBytes(*dir, u"c.dup.tmp", {2});
  WriteAllBytes(*dir, u"c.dup.idx.tmp", {2});
  // The arguments go in pairs, each new file before the name it takes over. Afterwards both
  // temporary names must be gone and both targets must hold the new byte 2.
  EXPECT_TRUE(dir->ReplacePairDurably(u"c.dup.tmp", u"c.dup", u"c.dup.idx.tmp", u"c.dup.idx"));
  EXPECT_EQ(Names(), (std::vector<WString>{u"c.dup", u"c.dup.idx"}));
  EXPECT_EQ(ReadAllBytes(*dir, u"c.dup"), Bytes{2});
  EXPECT_EQ(ReadAllBytes(*dir, u"c.dup.idx"), Bytes{2});
}

INSTANTIATE_TEST_SUITE_P(, DirectoryTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
