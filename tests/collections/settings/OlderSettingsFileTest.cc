// Settings files of earlier versions and of the first release, built here
// field by field from their layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collections/settings/CollectionSettingsFile.h"
#include "tests/support/ServerTree.h"
#include "tests/support/SettingsTestCollection.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::SettingsTestCollection;

// The bytes of a settings file, appended field by field.
class OlderFileBytes {
 public:
  OlderFileBytes& Int(int32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<char>(static_cast<uint32_t>(v) >> shift));
    return *this;
  }
  OlderFileBytes& VInt(uint32_t v) {
    for (; v > 0x7F; v >>= 7) bytes_.push_back(static_cast<char>(v | 0x80));
    bytes_.push_back(static_cast<char>(v));
    return *this;
  }
  OlderFileBytes& LittleEndian(int32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>(static_cast<uint32_t>(v) >> shift));
    return *this;
  }
  // ASCII texts only, so that the three forms differ only in framing.
  OlderFileBytes& String(const std::string& s) {
    bytes_ += s;
    bytes_.push_back('\0');
    return *this;
  }
  OlderFileBytes& Legacy(const std::string& s) {
    VInt(static_cast<uint32_t>(s.size()));
    for (char c : s) {
      bytes_.push_back(c);
      bytes_.push_back('\0');
    }
    return *this;
  }
  OlderFileBytes& ByteString(const std::string& s) {
    VInt(static_cast<uint32_t>(s.size()));
    bytes_ += s;
    return *this;
  }
  // A name, tag or dimension value: byte string below 4, legacy below 11.
  OlderFileBytes& Text(const std::string& s, int32_t version) {
    return version < 4 ? ByteString(s) : version < 11 ? Legacy(s) : String(s);
  }
  // The description, a folder or a value text: legacy below 11.
  OlderFileBytes& Wide(const std::string& s, int32_t version) { return version < 11 ? Legacy(s) : String(s); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// One definition as a file of `version` holds it.
void AddDefinition(OlderFileBytes& f, int32_t version, const std::string& name, bool returned, bool sortable, int32_t type,
                   int32_t dimension, int32_t sortKey) {
  f.Text(name, version).Text(name, version);
  if (version < 15) f.VInt(42);
  f.VInt(returned ? 1 : 0).VInt(1).VInt(sortable ? 1 : 0).VInt(0).VInt(static_cast<uint32_t>(type));
  f.VInt(static_cast<uint32_t>(dimension));
  if (version >= 6) f.VInt(static_cast<uint32_t>(sortKey));
  if (version >= 13) f.VInt(1).String("__user");
}

// A file of `version` by the layouts' table, every field it has set away
// from a new collection's value.
std::string OldSettingsFile(int32_t version, const std::string& partition) {
  OlderFileBytes f;
  f.Int(version);
  if (version < 8) f.VInt(2);  // obsolete numbers
  if (version > 2) f.VInt(3);  // MaxSearchThreads
  if (version > 6) f.VInt(1).Wide(partition, version);
  if (version < 8) f.VInt(7).VInt(9);
  f.VInt(2).Text("web", version).Text("files", version);
  f.VInt(2);  // log level
  f.VInt(3);
  // Stored keys are not trusted: the read numbers them anew.
  AddDefinition(f, version, "title", true, true, 0, 0, 77);
  AddDefinition(f, version, "size", true, true, 1, 0, 78);
  AddDefinition(f, version, "color", false, false, 0, 1, 0);
  f.Wide("old", version);
  f.VInt(1).Text("<b>", version).Text("</b>", version);
  if (version < 3) f.VInt(3);  // MaxSearchThreads
  f.VInt(0).VInt(5).VInt(4).VInt(0);  // related words, feedback (any non-0 is true), extra, sentences
  f.VInt(1);                          // dimension counter
  f.VInt(2).Text("red", version).VInt(1).Text("blue", version).VInt(1);
  f.VInt(1).VInt(3).LittleEndian(1).LittleEndian(1).LittleEndian(2);
  f.VInt(30);  // MaxDocumentAge
  if (version > 4) {
    f.VInt(3).VInt(2).VInt(1).Wide("zulu", version).VInt(0).VInt(1).VInt(0).Wide("alpha", version);
    if (version > 5 && version < 12) f.VInt(1u << 1);  // size's key (1) holds interned values
    f.VInt(0);  // IndexNoiseWords
  }
  if (version > 9) f.VInt(60).VInt(400).VInt(1);
  if (version > 14) f.VInt(1);
  if (version > 15) f.VInt(1234567);
  if (version > 16) f.VInt(1);
  if (version > 17) f.VInt(0);
  return f.bytes();
}

class OlderSettingsFileTest : public testing::TestWithParam<int32_t> {
 protected:
  std::unique_ptr<SettingsTestCollection> Open() {
    return std::make_unique<SettingsTestCollection>(folder.WidePath());
  }
  std::string Path(const std::string& name) const { return folder.Child(name); }
  WString PartitionFolder() {
    std::filesystem::create_directories(Path("second"));
    return WidenLatin1(Path("second"));
  }
  uint16_t SortKey(SettingsTestCollection& c, WStringView name) {
    Ref<AttributeDefinition> definition;
    return c.registry.FindAttribute(name, definition) ? definition->sortKey : 0xFFFF;
  }

  ScopedServerTree server;
  TempFolder folder;
};

TEST_P(OlderSettingsFileTest, EveryFieldOfTheVersionIsRead) {
  const int32_t v = GetParam();
  const WString second = PartitionFolder();
  WriteWholeFile(Path("collections"), OldSettingsFile(v, folder.Child("second")));
  auto c = Open();
  ASSERT_TRUE(c->Load());
  EXPECT_EQ(c->saveRequests, 0);

  const CollectionSettings& s = c->settings;
  EXPECT_EQ(s.MaxSearchThreads, 3);  // after the tag pairs in version 2
  if (v > 6) {
    EXPECT_EQ(c->PartitionPaths(), (std::vector<WString>{c->path, second}));
  } else {
    EXPECT_EQ(c->PartitionPaths(), std::vector<WString>{c->path});
  }
  ASSERT_EQ(c->crawlers.size(), 2u);
  EXPECT_EQ(c->crawlers[1].name, u"files");
  EXPECT_EQ(s.LogLevel, 2);
  EXPECT_EQ(s.Description, u"old");
  EXPECT_EQ(c->tags, (std::vector<CollectionSettingsHost::TagPair>{{u"<b>", u"</b>"}}));
  EXPECT_FALSE(s.Index.WantRelatedWords);
  EXPECT_TRUE(s.AutoRelatedFeedback);
  EXPECT_EQ(s.Index.ExtraDataSize, 4);
  EXPECT_FALSE(s.Index.UsesSentences);
  EXPECT_EQ(s.MaxDocumentAge, 30);

  // Definitions: renumbered in table order; 6 to 11 mark size's key by the
  // string-key mask; owners only from 13.
  EXPECT_EQ(SortKey(*c, u"title"), 0x100);
  EXPECT_EQ(SortKey(*c, u"size"), v > 5 && v < 12 ? 0x101 : 0x001);
  Ref<AttributeDefinition> color = c->registry.GetAttribute(u"color");
  EXPECT_EQ(color->dimension, 1);
  EXPECT_EQ(color->owners, v >= 13 ? std::vector<WString>{u"__user"} : std::vector<WString>{});
  EXPECT_EQ(c->registry.GetDimensionName(1), u"color");
  std::vector<WString> values;
  c->registry.GetValuesForAttribute(u"color", values);
  EXPECT_EQ(values, (std::vector<WString>{u"red", u"blue"}));
  ASSERT_TRUE(c->registry.GetIdList(-1));
  EXPECT_EQ(*c->registry.GetIdList(-1), (std::vector<int32_t>{1, 2}));

  // From version 5 on: the value entries and IndexNoiseWords; a file of 4
  // or less has ended and they keep a new collection's values.
  const std::vector<AttributeValueTable::Entry> entries = c->registry.CopyTables().values;
  if (v > 4) {
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, u"zulu");
    EXPECT_EQ(c->registry.GetValueRank(0), 1);
    EXPECT_EQ(c->registry.GetValueRank(2), 0);
    EXPECT_EQ(c->registry.InternValue(u"new"), 1);  // the free entry
    EXPECT_FALSE(s.Index.IndexNoiseWords);
  } else {
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(s.Index.IndexNoiseWords);
  }
  EXPECT_EQ(s.MinPassageLength, v > 9 ? 60 : 50);
  EXPECT_EQ(s.MaxPassageLength, v > 9 ? 400 : 300);
  EXPECT_EQ(s.Index.ReadOnly, v > 9);
  EXPECT_EQ(s.Index.AllowDuplicateDocuments, v > 14);
  EXPECT_EQ(s.LastPurgeTime, v > 15 ? 1234567 : 0);
  EXPECT_EQ(s.Index.SaveDeltaInformation, v > 16);
  EXPECT_TRUE(s.AllowEstimatedResultCount);
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderSettingsFileTest, testing::Values(2, 4, 10, 11, 17),
                         [](const testing::TestParamInfo<int32_t>& info) { return "v" + std::to_string(info.param); });

// The untagged layout of the first release.
std::string FirstReleaseFile() {
  OlderFileBytes f;
  f.VInt(2).VInt(5).VInt(6);  // read as an Int: 0x02050602, above 18
  f.VInt(2);
  f.VInt(1).ByteString("docs").ByteString("/data/docs").ByteString("unused").VInt(1).VInt(3);
  f.VInt(3).ByteString("Author").VInt(0).ByteString("Summary").VInt(4).ByteString("Odd").VInt(9);
  f.VInt(2).ByteString("site").ByteString("http://example.com/").ByteString("");
  f.VInt(2).ByteString("Keywords").VInt(3).ByteString("Abstract").VInt(2);
  return f.bytes();
}

TEST_F(OlderSettingsFileTest, AFileOfTheFirstReleaseIsMovedAsideAndItsCrawlersCreated) {
  const std::string bytes = FirstReleaseFile();
  WriteWholeFile(Path("collections"), bytes);
  auto c = Open();
  EXPECT_FALSE(c->Load());
  EXPECT_FALSE(std::filesystem::exists(Path("collections")));
  EXPECT_EQ(ReadWholeFile(Path("collections.v1.0")), bytes);
  EXPECT_TRUE(c->PartitionPaths().empty());  // the collection adds its folder itself

  ASSERT_EQ(c->created.size(), 2u);
  EXPECT_EQ(c->created[0].type, 1);
  EXPECT_EQ(c->created[0].name, u"docs");
  EXPECT_EQ(c->created[0].location, u"/data/docs");
  EXPECT_TRUE(c->created[0].recursive);
  EXPECT_EQ(c->created[0].defaultLanguage, 3);
  EXPECT_EQ(c->created[1].type, 2);
  EXPECT_EQ(c->created[1].location, u"http://example.com/");

  struct Expected {
    const char16_t* name;
    bool returned;
    bool tokenized;
    bool searchable;
  };
  const Expected expected[] = {{u"author", true, false, false},
                               {u"summary", true, true, true},
                               {u"keywords", false, true, true},
                               {u"abstract", true, false, true}};
  for (const Expected& e : expected) {
    Ref<AttributeDefinition> definition = c->registry.GetAttribute(e.name);
    EXPECT_EQ(definition->returnedWithResults, e.returned);
    EXPECT_EQ(definition->tokenized, e.tokenized);
    EXPECT_EQ(definition->searchable, e.searchable);
    EXPECT_FALSE(definition->sortable);
    EXPECT_EQ(definition->dimension, 0);
    EXPECT_EQ(definition->type, kAttributeString);
    EXPECT_EQ(definition->owners, std::vector<WString>{u"__user"});
  }
  Ref<AttributeDefinition> odd;
  EXPECT_FALSE(c->registry.FindAttribute(u"odd", odd));
  EXPECT_EQ(c->settings.LogLevel, 2);
  EXPECT_FALSE(c->settings.Index.IndexNoiseWords);
  EXPECT_FALSE(c->settings.Index.WantRelatedWords);
  // The adds asked for saves while the file was read: none was made.
  EXPECT_GT(c->saveRequests, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("collections")));
}

}  // namespace
}  // namespace Toveld
