// What a collection does with arguments a client should not give: texts a
// stored String cannot hold, names that would not read back or compare as
// given, settings outside their range, package paths that would be found
// from the server's working directory, a folder its own partitions use, and
// every change once it is read-only. Each row is refused with its error and
// changes nothing; what the collection keeps reads back whole after a
// restart, and attribute names are found in any letter case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

WString Numbered(const char16_t* text, int i) { return text + WidenLatin1(std::to_string(i)); }

class CollectionBadArgumentsTest : public CollectionFixture {
 protected:
  // Five documents, an attribute and a dimension.
  Ref<CollectionImpl> Filled(const WString& name) {
    Ref<CollectionImpl> c = Open(name);
    c->AddAttribute2(u"Colour", u"", true, false, false, kAttributeString, true);
    for (int i = 0; i < 5; ++i) {
      Add(*c, MakeDocument(Numbered(u"Text of document ", i), Numbered(u"http://docs.example/", i),
                           {{u"colour", i % 2 ? u"red" : u"blue"}}));
    }
    c->Flush(false);
    return c;
  }
  static std::vector<WString> AttributeNames(CollectionImpl& c) {
    std::vector<Ref<AttributeDefinition>> definitions;
    c.GetAllAttributes(definitions);
    std::vector<WString> names;
    for (const Ref<AttributeDefinition>& d : definitions) names.push_back(d->name);
    return names;
  }
};

struct Row {
  const char* what;
  std::function<void()> call;
  int32_t code;
};

TEST_F(CollectionBadArgumentsTest, EachBadArgumentIsRefusedAndChangesNothing) {
  Ref<CollectionImpl> c = Filled(u"Docs");
  c->SetDescription(u"kept");
  const std::vector<WString> attributes = AttributeNames(*c);
  const WString nul(1, u'\0');
  const Row rows[] = {
      // A stored String ends at its first NUL: the rest would be lost at
      // the next start.
      {"description with NUL", [&] { c->SetDescription(u"desc" + nul + u"tail"); }, kErrorNulInText},
      {"start tag with NUL", [&] { c->AddStartEnd(u"<!--" + nul, u"-->"); }, kErrorNulInText},
      {"end tag with NUL", [&] { c->AddStartEnd(u"<!--", nul); }, kErrorNulInText},
      // Attribute names are kept lower-cased, by name, in the settings
      // file, and compared as text.
      {"attribute name with NUL", [&] { c->AddAttribute(u"a" + nul + u"b"); }, kErrorBadAttributeName},
      {"attribute name with a control character", [&] { c->AddAttribute(u"a\x01"); }, kErrorBadAttributeName},
      {"attribute name with an unpaired surrogate", [&] { c->AddAttribute(u"a\xD800"); }, kErrorBadAttributeName},
      {"empty attribute name", [&] { c->AddAttribute2(u"", u"", true, false, false, 0, false); },
       kErrorBadAttributeName},
      {"search name with a line feed", [&] { c->AddAttribute2(u"title2", u"t\n", true, false, false, 0, false); },
       kErrorBadAttributeName},
      // Out of range: no later use could honour it.
      {"attribute type 3", [&] { c->AddAttribute2(u"size", u"", true, true, false, 3, false); },
       kErrorSettingOutOfRange},
      {"attribute type -1", [&] { c->AddAttribute2(u"size", u"", true, true, false, -1, false); },
       kErrorSettingOutOfRange},
      {"minimum passage length above the maximum", [&] { c->SetMinPassageLength(301); }, kErrorSettingOutOfRange},
      {"negative minimum passage length", [&] { c->SetMinPassageLength(-1); }, kErrorSettingOutOfRange},
      {"maximum passage length below the minimum", [&] { c->SetMaxPassageLength(49); }, kErrorSettingOutOfRange},
      // Package paths: a relative one would be written or read wherever the
      // server runs.
      {"relative package", [&] { c->BuildCollectionDelta(0, u"../../escape.zip"); }, kErrorRelativePath},
      {"package with NUL", [&] { c->BuildCollectionDelta(0, FolderOf(u"p") + nul + u".zip"); },
       kErrorControlCharacterInText},
      {"relative package applied", [&] { c->ApplyCollectionDelta(u"delta.zip"); }, kErrorRelativePath},
      {"package applied with a line feed", [&] { c->ApplyCollectionDelta(FolderOf(u"p\n.zip")); },
       kErrorControlCharacterInText},
      // Two partitions on one folder.
      {"partition on its own folder", [&] { c->AddPartition(c->GetPath()); }, kErrorFolderInUse},
      {"partition on its own folder without '/'", [&] { c->AddPartition(FolderOf(u"Docs")); }, kErrorFolderInUse},
      {"crawler name with an unpaired surrogate", [&] { c->CreateCrawler(1, u"web\xDBFF"); }, kErrorBadCrawlerName},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ErrorCodeOf(row.call), row.code);
  }
  EXPECT_EQ(c->GetDescription(), u"kept");
  std::vector<StartEndTagPair> tags;
  c->GetStartEndTags(tags);
  EXPECT_TRUE(tags.empty());
  EXPECT_EQ(AttributeNames(*c), attributes);
  EXPECT_EQ(c->GetMinPassageLength(), 50);
  EXPECT_EQ(c->GetMaxPassageLength(), 300);
  EXPECT_EQ(c->GetNumberOfPartitions(), 1);
  EXPECT_FALSE(std::filesystem::exists(ToUtf8String(FolderOf(u"p"))));
  EXPECT_EQ(c->GetNumberOfDocuments(kLanguageAll), 5);
  // Ranges that hold: the minimum may reach the maximum.
  c->SetMinPassageLength(300);
  c->SetMaxPassageLength(300);
  EXPECT_EQ(c->GetMinPassageLength(), 300);
}

TEST_F(CollectionBadArgumentsTest, AReadOnlyCollectionRefusesEveryChangeOfDocumentsAndAttributes) {
  Ref<CollectionImpl> other = Filled(u"Other");
  other = nullptr;
  Ref<CollectionImpl> c = Filled(u"Docs");
  c->SetReadOnly(true);
  const std::vector<WString> attributes = AttributeNames(*c);
  const Row rows[] = {
      {"add", [&] { Add(*c, MakeDocument(u"New text.", u"http://docs.example/new")); }, kErrorCollectionReadOnly},
      {"remove", [&] { c->RemoveDocument(u"http://docs.example/1"); }, kErrorCollectionReadOnly},
      {"removal by attribute", [&] { c->RemoveDocumentsByAttribute(u"colour", u"red"); }, kErrorCollectionReadOnly},
      {"purge", [&] { c->PurgeCollection(); }, kErrorCollectionReadOnly},
      {"attribute", [&] { c->AddAttribute(u"note"); }, kErrorCollectionReadOnly},
      {"full attribute", [&] { c->AddAttribute2(u"year", u"", true, true, false, 1, false); },
       kErrorCollectionReadOnly},
      {"attribute deleted", [&] { c->DeleteAttribute(u"colour"); }, kErrorCollectionReadOnly},
      {"package applied", [&] { c->ApplyCollectionDelta(FolderOf(u"package.zip")); }, kErrorCollectionReadOnly},
      {"merge into it", [&] { c->MergeCollection(FolderOf(u"Other")); }, kErrorCollectionReadOnly},
      {"expired documents removed", [&] { c->RemoveExpiredDocuments(); }, kErrorCollectionReadOnly},
      {"deletion", [&] { c->DeleteCollection(); }, kErrorCollectionReadOnly},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ErrorCodeOf(row.call), row.code);
  }
  c->Flush(false);
  EXPECT_EQ(c->GetNumberOfDocuments(kLanguageAll), 5);
  EXPECT_EQ(AttributeNames(*c), attributes);
  EXPECT_TRUE(std::filesystem::exists(ToUtf8String(FolderOf(u"Docs"))));
  // What does not change documents or attributes still works.
  c->SetDescription(u"frozen");
  c->Optimize(false);
  c->SetReadOnly(false);
  c->RemoveDocument(u"http://docs.example/1");
  c->Flush(false);
  EXPECT_EQ(c->GetNumberOfDocuments(kLanguageAll), 4);
}

// Texts come back as they were given, every character of them, after the
// collection is opened again; attribute names are found in any case.
TEST_F(CollectionBadArgumentsTest, TextsKeepEveryCharacterAcrossARestartAndNamesAreFoundInAnyCase) {
  const WString description = u"Tabs\tand\r\nlines, \x01\x1F\x7F, lone \xD800 and \xDC00, a pair \U0001F600, "
                              u"\u00c4rger" + WString(100000, u'x');
  {
    Ref<CollectionImpl> c = Filled(u"Docs");
    c->SetDescription(description);
    c->AddStartEnd(u"<!--\t\xDC80", u"\U0001D400-->");
    c->AddAttribute(u"MixedCase");
    c->AddAttribute2(u"\u00c4rger", u"\u00c4R", true, false, false, kAttributeString, false);
  }
  Ref<CollectionImpl> c = Open(u"Docs");
  EXPECT_EQ(c->GetDescription().size(), description.size());
  EXPECT_TRUE(c->GetDescription() == description);
  std::vector<StartEndTagPair> tags;
  c->GetStartEndTags(tags);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].first, u"<!--\t\xDC80");
  EXPECT_EQ(tags[0].second, u"\U0001D400-->");
  EXPECT_EQ(c->GetAttribute(u"MixedCase")->name, u"mixedcase");
  EXPECT_EQ(c->GetAttribute(u"MIXEDCASE")->name, u"mixedcase");
  EXPECT_EQ(c->GetAttribute(u"\u00c4RGER")->searchName, u"\u00e4r");
  std::vector<WString> values;
  c->GetValuesForAttribute(u"COLOUR", values);
  // In the order the documents were indexed, which the pool chooses.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<WString>{u"blue", u"red"}));
  c->DeleteAttribute(u"MixedCase");
  EXPECT_EQ(ErrorCodeOf([&] { c->GetAttribute(u"mixedcase"); }), kErrorNoSuchAttribute);
}

}  // namespace
}  // namespace Toveld::Testing
