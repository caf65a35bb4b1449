// The local collection's construction and settings: what a new folder
// gets, what reopening reads back, which setters save the settings file,
// and what happens to the calling thread's log sink.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collections/settings/AttributeRegistry.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

class CollectionImplTest : public CollectionFixture {
 protected:
  // The inode of the settings file: every save puts a new file in place.
  ino_t SettingsFileIdentity(const WString& name) {
    struct stat status {};
    const std::string path = ToUtf8String(FolderOf(name)) + "/collections";
    // A missing file gives 0, so comparing with 0 also tells whether the file exists. A file
    // system may reuse the inode number of a file that is gone, so take the earlier identity right
    // before the one call under test.
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
  }
};

TEST_F(CollectionImplTest, NewFolderGetsOnePartitionTheReservedAttributesAndASettingsFile) {
  {
    Ref<CollectionImpl> collection = Open(u"News", 7);
    EXPECT_EQ(collection->GetPath(), FolderOf(u"News") + u"/");
    EXPECT_EQ(collection->GetId(), 7);
    // A collection that has just been opened and is in use still reports the closed status.
    EXPECT_EQ(collection->GetStatus(), COLLECTION_CLOSED);
    std::vector<PartitionInformation> partitions;
    collection->GetListOfPartitions(partitions);
    ASSERT_EQ(partitions.size(), 1u);
    // rfind with position 0 tests for a prefix: the partition must lie in the collection's folder,
    // but the name of its own subfolder is left open.
    EXPECT_EQ(partitions[0].location.rfind(FolderOf(u"News"), 0), 0u);
    EXPECT_NE(SettingsFileIdentity(u"News"), 0u);
    collection->SetDescription(u"Daily news");
  }

  Ref<CollectionImpl> reopened = Open(u"News");
  // Still one: reopening reads the partition back and does not add another to a folder that has
  // one.
  EXPECT_EQ(reopened->GetNumberOfPartitions(), 1);
  EXPECT_EQ(reopened->GetDescription(), u"Daily news");
  struct Expected {
    WStringView name;
    int32_t type;
    bool sortable;
    bool searchable;
  };
  // Only the columns that differ between the reserved attributes stand here; what they share, such
  // as being returned with results and not tokenized, is checked in the loop.
  const Expected reserved[] = {
      {u"__title", kAttributeString, false, false},   {u"__url", kAttributeString, false, true},
      {u"__raw_url", kAttributeString, false, true},  {u"__category", kAttributeString, false, true},
      {u"__context", kAttributeInteger, false, true}, {u"__inserted", kAttributeTime, true, true},
  };
  for (const Expected& e : reserved) {
    SCOPED_TRACE(ToUtf8String(e.name));
    Ref<AttributeDefinition> definition = reopened->GetAttribute(e.name);
    EXPECT_EQ(definition->searchName, e.name);
    EXPECT_EQ(definition->type, e.type);
    EXPECT_TRUE(definition->returnedWithResults);
    EXPECT_EQ(definition->sortable, e.sortable);
    EXPECT_FALSE(definition->tokenized);
    EXPECT_EQ(definition->searchable, e.searchable);
    EXPECT_EQ(definition->dimension, 0);
    // Exactly one owner after the reopening, so loading the saved attributes does not list the
    // internal owner twice.
    EXPECT_EQ(definition->owners, std::vector<WString>{WString(kInternalOwner)});
  }
}

TEST_F(CollectionImplTest, SettersSaveOnlyWhenTheValueChanges) {
  Ref<CollectionImpl> c = Open();
  // set(false) must write the value a new collection already holds and set(true) a different one;
  // holdsNewValue tells which of the two the getter returns.
  struct Case {
    const char* name;
    std::function<void(bool changed)> set;
    std::function<bool()> holdsNewValue;
  };
  // Settings that start out true pass !ch, so that set(false) writes true. The cases share one
  // collection and their changes add up: the minimum passage length goes from 50 to 60 under a
  // maximum of 300, then the maximum drops to 200, still above 60. ReadOnly stays on for the cases
  // after it, which must save all the same.
  const Case cases[] = {
      {"MaxDocumentAge", [&](bool ch) { c->SetMaxDocumentAge(ch ? 30 : 0); }, [&] { return c->GetMaxDocumentAge() == 30; }},
      {"AllowEstimatedResultCount", [&](bool ch) { c->SetAllowEstimatedResultCount(!ch); },
       [&] { return !c->GetAllowEstimatedResultCount(); }},
      {"AllowDuplicateDocuments", [&](bool ch) { c->SetAllowDuplicateDocuments(ch); },
       [&] { return c->GetAllowDuplicateDocuments(); }},
      {"IndexNoiseWords", [&](bool ch) { c->SetIndexNoiseWords(!ch); }, [&] { return !c->GetIndexNoiseWords(); }},
      {"MaxSearchThreads", [&](bool ch) { c->SetMaxSearchThreads(ch ? 4 : 1); },
       [&] { return c->GetMaxSearchThreads() == 4; }},
      {"WantRelatedWords", [&](bool ch) { c->SetWantRelatedWords(!ch); }, [&] { return !c->GetWantRelatedWords(); }},
      {"AutoRelatedFeedback", [&](bool ch) { c->SetAutoRelatedFeedback(!ch); },
       [&] { return !c->GetAutoRelatedFeedback(); }},
      {"UsesSentences", [&](bool ch) { c->SetUsesSentences(!ch); }, [&] { return !c->GetUsesSentences(); }},
      {"ExtraDataSize", [&](bool ch) { c->SetExtraDataSize(ch ? 4 : 0); }, [&] { return c->GetExtraDataSize() == 4; }},
      {"MinPassageLength", [&](bool ch) { c->SetMinPassageLength(ch ? 60 : 50); },
       [&] { return c->GetMinPassageLength() == 60; }},
      {"MaxPassageLength", [&](bool ch) { c->SetMaxPassageLength(ch ? 200 : 300); },
       [&] { return c->GetMaxPassageLength() == 200; }},
      {"ReadOnly", [&](bool ch) { c->SetReadOnly(ch); }, [&] { return c->GetReadOnly(); }},
      {"SaveDeltaInformation", [&](bool ch) { c->SetSaveDeltaInformation(ch); },
       [&] { return c->GetSaveDeltaInformation(); }},
      {"LogLevel", [&](bool ch) { c->SetLogLevel(ch ? 2 : 0); }, [&] { return c->GetLogLevel() == 2; }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const ino_t before = SettingsFileIdentity(u"Test");
    test.set(false);
    EXPECT_EQ(SettingsFileIdentity(u"Test"), before) << "the value already held was saved again";
    // Guards the table itself: if the getter already gave the new value here, the check after
    // set(true) would prove nothing.
    EXPECT_FALSE(test.holdsNewValue());
    test.set(true);
    EXPECT_NE(SettingsFileIdentity(u"Test"), before);
    EXPECT_TRUE(test.holdsNewValue());
  }

  // These two always save.
  ino_t before = SettingsFileIdentity(u"Test");
  // The loop left the collection read-only, so this and the added partition also show that neither
  // call is refused in that state.
  c->SetDescription(u"");
  EXPECT_NE(SettingsFileIdentity(u"Test"), before);
  // Taken anew, because the save just made has already changed the identity.
  before = SettingsFileIdentity(u"Test");
  std::filesystem::create_directories(ToUtf8String(FolderOf(u"second")));
  c->AddPartition(FolderOf(u"second"));
  EXPECT_NE(SettingsFileIdentity(u"Test"), before);
  EXPECT_EQ(c->GetNumberOfPartitions(), 2);

  // A value below 1 admits one search.
  c->SetMaxSearchThreads(0);
  // The loop left 4 here, so reading 1 shows that 0 was raised to 1 and not ignored.
  EXPECT_EQ(c->GetMaxSearchThreads(), 1);
  c->SetMaxSearchThreads(-5);
  EXPECT_EQ(c->GetMaxSearchThreads(), 1);
}

TEST_F(CollectionImplTest, ReservedSlotsAndTheLanguagesLeaveTheirArgumentsAsTheySay) {
  Ref<CollectionImpl> c = Open();
  std::vector<WString> texts = {u"a", u"b"};
  c->ReservedSlot78(texts, 1, 2);
  // This slot empties the vector it is given, whereas GetLanguages below leaves its vector as it
  // was.
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(c->ReservedSlot76(u"x", 1), nullptr);
  std::vector<int32_t> languages = {3, 4};
  c->GetLanguages(languages);
  EXPECT_EQ(languages, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(c->GetNumberOfDocuments(99), 0);
  EXPECT_EQ(c->GetNumberOfDocuments(0), 0);
}

TEST_F(CollectionImplTest, TheThreadsLogSinkIsNeverLeftPointingAtAGoneCollection) {
  // Declared outside the block so that it outlives the scope that installs it as the thread's
  // sink.
  CapturingLogSink mine;
  {
    LogSinkScope scope(&mine);
    Ref<CollectionImpl> c = Open();
    // Construction made the collection the sink only while it ran.
    EXPECT_EQ(GetThreadLogSink(), &mine);
    c = nullptr;
    // Destroying a collection that is not the sink leaves the sink alone.
    EXPECT_EQ(GetThreadLogSink(), &mine);
  }
  {
    Ref<CollectionImpl> c = Open();
    // Now the collection itself is the sink when its last reference goes. Its destruction must
    // reset the thread's sink to null, or the next log line on this thread would go to a destroyed
    // object.
    SetThreadLogSink(c.get());
    c = nullptr;
    EXPECT_EQ(GetThreadLogSink(), nullptr);
  }
}

}  // namespace
}  // namespace Toveld::Testing
