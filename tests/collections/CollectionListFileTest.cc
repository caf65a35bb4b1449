// The list of collections in "collection.dat": the bytes written, every
// older layout read, recovery of a lone "collection.tmp", an unreadable list
// kept aside, and a failing save that leaves the old list in use.
#include "collections/CollectionListFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/ServerTree.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Entry = CollectionListFile::Entry;
using List = CollectionListFile::List;
using Location = CollectionListFile::Location;
using Testing::ErrorCodeOf;
using Testing::Fault;
using Testing::FaultyDirectory;

const WString kBinPath = u"/srv/bin/";
const WString kDefaultPath = u"/srv/collections/";
const WString kDat(CollectionListFile::kFileName);
const WString kTmp(CollectionListFile::kTempFileName);
const WString kBad(CollectionListFile::kBadFileName);

void PutFile(Directory& dir, const WString& name, const ByteVector& bytes) {
  Ref<OutputStream> out = dir.CreateOutput(name);
  out->WriteBytes(bytes.data(), bytes.size());
  out->Close();
}

ByteVector FileBytes(Directory& dir, const WString& name) {
  Ref<InputStream> in = dir.OpenInput(name);
  ByteVector bytes(static_cast<size_t>(in->Length()));
  in->ReadBytes(bytes.data(), bytes.size());
  return bytes;
}

void ExpectList(const List& actual, const List& expected) {
  EXPECT_EQ(actual.nextId, expected.nextId);
  ASSERT_EQ(actual.entries.size(), expected.entries.size());
  for (size_t i = 0; i < expected.entries.size(); ++i) {
    const Entry& a = actual.entries[i];
    const Entry& e = expected.entries[i];
    SCOPED_TRACE(testing::Message() << "entry " << i);
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.location, e.location);
    EXPECT_EQ(a.folder, e.folder);
    EXPECT_EQ(a.disabled, e.disabled);
    EXPECT_EQ(a.id, e.id);
  }
}

List LoadFrom(Ref<Directory> dir) { return CollectionListFile(std::move(dir), kBinPath, kDefaultPath).Load(); }

// A collection in the default folder (a name outside ASCII), a disabled one
// in a folder of its own with an id of two VInt bytes, a remote one.
const List kGoldenList{{{u"Caf\u00e9", Location::kDefaultFolder, u"", false, 0},
                        {u"docs", Location::kFolder, u"/srv/docs/", true, 300},
                        {u"far", Location::kRemote, u"host:9000", false, 7}},
                       301};
const char kGoldenBytes[] =
    "FF FF FF F9  03  AD 02"                                    // -7, 3 entries, next id 301
    "43 61 66 C3 A9 00  02  00 00 00 00  00"                    // "Café", kind 2, enabled, id 0
    "64 6F 63 73 00  00  2F 73 72 76 2F 64 6F 63 73 2F 00"      // "docs", kind 0, "/srv/docs/"
    "00 00 00 01  AC 02"                                        //   disabled, id 300
    "66 61 72 00  01  68 6F 73 74 3A 39 30 30 30 00  00 00 00 00  07";  // "far", kind 1, "host:9000", id 7

TEST(CollectionListFileTest, WritesTheCurrentLayoutByteForByte) {
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
  CollectionListFile(dir, kBinPath, kDefaultPath).Save(kGoldenList);
  EXPECT_EQ(HexBytes(FileBytes(*dir, kDat)), HexBytes(ParseHex(kGoldenBytes)));
  EXPECT_FALSE(dir->FileExists(kTmp));

  // Read back, the default folder's entry names its folder.
  List expected = kGoldenList;
  expected.entries[0].folder = kDefaultPath + u"Caf\u00e9";
  ExpectList(LoadFrom(dir), expected);
}

struct OlderLayout {
  const char* what;
  const char* bytes;
  List expected;
};

class CollectionListOlderLayoutTest : public testing::TestWithParam<OlderLayout> {};

TEST_P(CollectionListOlderLayoutTest, IsRead) {
  ScopedServerTree server;
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
  PutFile(*dir, kDat, ParseHex(GetParam().bytes));
  ExpectList(LoadFrom(dir), GetParam().expected);
  EXPECT_EQ(server.GeneralLogLines(), "") << "the file was read whole";
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CollectionListOlderLayoutTest,
    testing::Values(
        // The first Int is the count; byte-string names; the folder is the
        // bin folder's path + name; ids numbered in file order.
        OlderLayout{"count", "00 00 00 02  01 61  00 00 00 00  03 42 C3 A9  00 00 00 01",
                    List{{{u"a", Location::kFolder, kBinPath + u"a", false, 0},
                          {u"B\u00e9", Location::kFolder, kBinPath + u"B\u00e9", true, 1}},
                         2}},
        OlderLayout{"minus1", "FF FF FF FF  01  01 61  05 2F 64 2F 61 2F  00 00 00 01",
                    List{{{u"a", Location::kFolder, u"/d/a/", true, 0}}, 1}},
        OlderLayout{"minus2", "FF FF FF FE  02  01 61  03 2F 61 2F  00 00 00 00  01 62  03 2F 62 2F  00 00 00 00",
                    List{{{u"a", Location::kFolder, u"/a/", false, 0}, {u"b", Location::kFolder, u"/b/", false, 1}},
                         2}},
        // Legacy wide names and no folder at all: no collection lives there.
        OlderLayout{"minus3", "FF FF FF FD  02  02 61 00 62 00  00 00 00 00  01 E9 00  00 00 00 01",
                    List{{{u"ab", Location::kFolder, u"", false, 0}, {u"\u00e9", Location::kFolder, u"", true, 1}},
                         2}},
        // Legacy wide strings with location kinds, stored ids and next id.
        OlderLayout{"minus4",
                    "FF FF FF FC  02  09"
                    "01 78 00  02  00 00 00 00  04"
                    "01 79 00  00  03 2F 00 79 00 2F 00  00 00 00 01  08",
                    List{{{u"x", Location::kDefaultFolder, kDefaultPath + u"x", false, 4},
                          {u"y", Location::kFolder, u"/y/", true, 8}},
                         9}},
        OlderLayout{"minus5", "FF FF FF FB  01  03  01 72 00  01  03 68 00 3A 00 31 00  00 00 00 00  02",
                    List{{{u"r", Location::kRemote, u"h:1", false, 2}}, 3}},
        OlderLayout{"minus6", "FF FF FF FA  01  05  7A 00  00  2F 7A 2F 00  00 00 00 00  04",
                    List{{{u"z", Location::kFolder, u"/z/", false, 4}}, 5}}),
    [](const testing::TestParamInfo<OlderLayout>& info) { return std::string(info.param.what); });

TEST(CollectionListFileTest, AWrittenListReadsBackTheSame) {
  TempFolder bin;
  Ref<Directory> dir = MakeFSDirectory(bin.WidePath(), false);
  CollectionListFile file(dir, kBinPath, kDefaultPath);
  List list;
  list.entries.push_back(file.LocalEntry(u"alpha", kDefaultPath + u"alpha/", false, 0));
  list.entries.push_back(file.LocalEntry(u"Beta", u"/data/beta", true, 1));
  list.entries.push_back(Entry{u"gamma", Location::kRemote, u"other:4000", true, 77});
  list.entries.push_back(file.LocalEntry(u"\u4e2d\u6587", u"/data/\u4e2d\u6587/", false, 2));
  list.nextId = 3;
  file.Save(list);

  List expected = list;
  expected.entries[0].folder = kDefaultPath + u"alpha";
  ExpectList(LoadFrom(dir), expected);
  EXPECT_FALSE(dir->FileExists(kTmp));
  // Saved again, the same bytes: nothing drifts over restarts.
  const ByteVector first = FileBytes(*dir, kDat);
  CollectionListFile(dir, kBinPath, kDefaultPath).Save(list);
  EXPECT_EQ(FileBytes(*dir, kDat), first);
}

TEST(CollectionListFileTest, OnlyTheDefaultFolderOfTheListedNameIsListedAsDefault) {
  CollectionListFile file(MakeRef<RAMDirectory>(), kBinPath, kDefaultPath);
  struct Case {
    WString name, folder;
    Location location;
    WString written;
  };
  const Case cases[] = {
      {u"news", kDefaultPath + u"news/", Location::kDefaultFolder, u""},
      // Renamed after it was made in the default folder: found by its folder.
      {u"daily", kDefaultPath + u"news/", Location::kFolder, kDefaultPath + u"news/"},
      {u"News", kDefaultPath + u"news/", Location::kFolder, kDefaultPath + u"news/"},
      {u"news", u"/data/news", Location::kFolder, u"/data/news/"},
      {u"news", u"/data/news\\", Location::kFolder, u"/data/news\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name + u" in " + c.folder));
    const Entry entry = file.LocalEntry(c.name, c.folder, true, 5);
    EXPECT_EQ(entry.location, c.location);
    EXPECT_EQ(entry.folder, c.written);
    EXPECT_TRUE(entry.disabled);
    EXPECT_EQ(entry.id, 5u);
  }
}

TEST(CollectionListFileTest, ALoneTemporaryIsPutInPlaceAndRead) {
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
  PutFile(*dir, kTmp, ParseHex(kGoldenBytes));
  const List list = LoadFrom(dir);
  EXPECT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.nextId, 301u);
  EXPECT_TRUE(dir->FileExists(kDat));
  EXPECT_FALSE(dir->FileExists(kTmp));
  EXPECT_EQ(FileBytes(*dir, kDat), ParseHex(kGoldenBytes));

  // Beside a list, a temporary is a save that did not finish: ignored.
  PutFile(*dir, kTmp, ParseHex("FF FF FF F9 00 00"));
  EXPECT_EQ(LoadFrom(dir).entries.size(), 3u);
}

TEST(CollectionListFileTest, NoFileIsAnEmptyList) {
  const List list = LoadFrom(MakeRef<RAMDirectory>());
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.nextId, 0u);
}

struct DamagedList {
  const char* what;
  const char* bytes;
  size_t entriesRead;
};

class CollectionListDamagedTest : public testing::TestWithParam<DamagedList> {};

// What was read before the fault stays listed; the file is kept aside
// before the first save replaces it, and only that save.
TEST_P(CollectionListDamagedTest, KeepsWhatItReadAndTheFileAside) {
  ScopedServerTree server;
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
  const ByteVector damaged = ParseHex(GetParam().bytes);
  PutFile(*dir, kDat, damaged);
  CollectionListFile file(dir, kBinPath, kDefaultPath);
  List list = file.Load();
  EXPECT_EQ(list.entries.size(), GetParam().entriesRead);
  EXPECT_EQ(server.GeneralLogLines().rfind("Error reading collection.dat: ", 0), 0u) << server.GeneralLogLines();
  EXPECT_FALSE(dir->FileExists(kBad)) << "kept aside before anything overwrites it";

  list.nextId = 7;
  file.Save(list);
  EXPECT_EQ(FileBytes(*dir, kBad), damaged);
  EXPECT_NE(server.GeneralLogLines().find("The list of collections that could not be read is kept as "
                                          "collection.dat.bad\n"),
            std::string::npos);
  ExpectList(LoadFrom(dir), list);

  file.Save(List{});
  EXPECT_EQ(FileBytes(*dir, kBad), damaged) << "a later save keeps the first copy";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CollectionListDamagedTest,
    testing::Values(DamagedList{"CutShort", "FF FF FF F9  02  05  61 00  00 2F 61 2F 00  00 00 00 00  01  62 00  00 2F", 1},
                    DamagedList{"UnknownVersion", "FF FF FF F8  00  00", 0},
                    DamagedList{"UnknownKind", "FF FF FF F9  02  05  61 00  02 00 00 00 00 01  62 00  03", 1},
                    DamagedList{"Empty", "", 0}),
    [](const testing::TestParamInfo<DamagedList>& info) { return std::string(info.param.what); });

// Every failing step of a save leaves a list a restart reads: the old one
// (the temporary gone), or the new one when only the last folder sync fails.
TEST(CollectionListFileTest, AFailingSaveLeavesTheOldListInUse) {
  const List oldList{{{u"old", Location::kFolder, u"/old/", false, 0}}, 1};
  const List newList{{{u"new", Location::kFolder, u"/new/", false, 1}}, 2};
  struct Case {
    Fault fault;
    bool newListInPlace;
  };
  const Case cases[] = {{Fault::Create, false},
                        {Fault::Write, false},
                        {Fault::SyncFile, false},
                        {Fault::Rename, false},
                        {Fault::SyncFolder, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    Ref<RAMDirectory> disk = MakeRef<RAMDirectory>();
    CollectionListFile(disk, kBinPath, kDefaultPath).Save(oldList);
    Ref<FaultyDirectory> dir = MakeRef<FaultyDirectory>(disk);
    dir->FailAt(c.fault, 1);
    EXPECT_EQ(ErrorCodeOf([&] { CollectionListFile(dir, kBinPath, kDefaultPath).Save(newList); }), kErrorWriteBytes);
    EXPECT_TRUE(dir->Fired());
    EXPECT_FALSE(disk->FileExists(kTmp));
    ExpectList(LoadFrom(disk), c.newListInPlace ? newList : oldList);
  }
}

}  // namespace
}  // namespace Toveld
