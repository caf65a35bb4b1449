// The ServerImpl natives called from Java: the fixed tables, the registries'
// lists (empty ones as empty arrays) and the reloads that read their files
// again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collections/CollectionManager.h"
#include "collections/filters/SearchFilters.h"
#include "crawlers/CrawlerManager.h"
#include "parsers/DocParser.h"
#include "runtime/Utf8.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/java/support/TestJavaVM.h"
#include "tests/support/ManagerTree.h"

namespace Toveld {
namespace {

using Testing::ManagerTree;

// {id, name, description} of a Server data record; description empty for
// the records without one.
struct Info {
  // Two records are equal only when id, name and description all match, so comparing lists with
  // EXPECT_EQ also checks their order and length.
  int id;
  WString name;
  WString description;
  bool operator==(const Info&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. The texts are UTF-16
// and have to become UTF-8 for the stream: {9, u"Nine", u"odd"} prints as "9 Nine / odd".
void PrintTo(const Info& info, std::ostream* out) {
  *out << info.id << " " << ToUtf8String(info.name) << " / " << ToUtf8String(info.description);
}

// Calls the natives through one ServerImpl object and turns what they return into C++ values. The
// registries behind them are process-wide singletons, so each test has to leave them reset for the
// next.
class ServerNativesTest : public ::testing::Test {
 protected:
  // The members with initializers are built before this body runs, so the VM, the registered
  // natives and the folder tree are there when the Java object is made.
  ServerNativesTest() { server_ = NewJavaObject(env_, "com/toveld/server/ServerImpl"); }
  // The body of a destructor runs before the members are destroyed, so the singletons are torn
  // down while tree_ still exists.
  ~ServerNativesTest() override {
    env_->DeleteLocalRef(server_);
    CollectionManager::Destroy();
    DocParser::Instance().ResetForTesting();
    SearchFilters::Instance().ResetForTesting();
    CrawlerManager::Instance().ResetForTesting();
  }

  // Gives a local reference that the caller deletes. A pending exception is taken at once, because
  // most JNI functions may not be called while one is pending; the test then goes on, so callers
  // have to expect null.
  jobjectArray CallArray(const char* name, const char* signature) {
    auto array = static_cast<jobjectArray>(env_->CallObjectMethod(server_, MethodOf(env_, server_, name, signature)));
    EXPECT_EQ(TakeJavaException(env_), std::nullopt) << name;
    return array;
  }
  void CallVoid(const char* name) {
    env_->CallVoidMethod(server_, MethodOf(env_, server_, name, "()V"));
    EXPECT_EQ(TakeJavaException(env_), std::nullopt) << name;
  }

  // The records of a native that returns Server data records.
  std::vector<Info> Infos(const char* name, const char* recordClass) {
    // For the crawler records this makes "()[Lcom/toveld/server/Server$CrawlerInfo;", a method
    // without arguments that returns an array of that class.
    const std::string signature = std::string("()[L") + recordClass + ";";
    jobjectArray array = CallArray(name, signature.c_str());
    std::vector<Info> infos;
    // Null is a failure here and not another form of the empty list; returning early keeps
    // GetArrayLength from being called on it.
    if (array == nullptr) {
      ADD_FAILURE() << name << " gave null";
      return infos;
    }
    jclass type = env_->FindClass(recordClass);
    jfieldID id = env_->GetFieldID(type, "id", "I");
    jfieldID nameField = env_->GetFieldID(type, "name", "Ljava/lang/String;");
    // GetFieldID gives null and leaves a NoSuchFieldError pending when the record class has no
    // such field. The error has to be cleared before the loop makes further JNI calls, and the
    // null ID then tells the loop to leave the description empty.
    jfieldID description = env_->GetFieldID(type, "description", "Ljava/lang/String;");
    env_->ExceptionClear();  // the classes without a description
    for (jsize i = 0; i < env_->GetArrayLength(array); ++i) {
      jobject record = env_->GetObjectArrayElement(array, i);
      jobject text = env_->GetObjectField(record, nameField);
      Info info{env_->GetIntField(record, id), TextOf(env_, text), u""};
      // References are dropped as the loop goes, since JNI promises room for only 16 local ones by
      // default. The 63 encodings, at three references a record, would otherwise hold 189.
      env_->DeleteLocalRef(text);
      if (description != nullptr) {
        text = env_->GetObjectField(record, description);
        info.description = TextOf(env_, text);
        env_->DeleteLocalRef(text);
      }
      infos.push_back(info);
      env_->DeleteLocalRef(record);
    }
    env_->DeleteLocalRef(type);
    env_->DeleteLocalRef(array);
    return infos;
  }

  // Copies the texts and leaves the array reference to the caller. A null element becomes an empty
  // text, so the two can't be told apart in the result.
  std::vector<WString> Strings(jobjectArray array) {
    std::vector<WString> texts;
    for (jsize i = 0; i < env_->GetArrayLength(array); ++i) {
      jobject text = env_->GetObjectArrayElement(array, i);
      texts.push_back(TextOf(env_, text));
      env_->DeleteLocalRef(text);
    }
    return texts;
  }
  std::vector<WString> MimeTypes() {
    jobjectArray array = CallArray("getMimeTypes", "()[Ljava/lang/String;");
    // A null array fails the test here but is then read as an empty list, so the caller's
    // comparison still runs.
    EXPECT_NE(array, nullptr);
    std::vector<WString> texts = array == nullptr ? std::vector<WString>{} : Strings(array);
    env_->DeleteLocalRef(array);
    return texts;
  }
  std::vector<std::vector<WString>> ExtensionMapping() {
    jobjectArray array = CallArray("getExtensionMimeTypeMapping", "()[[Ljava/lang/String;");
    EXPECT_NE(array, nullptr);
    std::vector<std::vector<WString>> pairs;
    // The null test stands before GetArrayLength in the condition, so a null result ends the loop
    // before its first pass. Each row is itself a String[], an extension followed by its MIME
    // type.
    for (jsize i = 0; array != nullptr && i < env_->GetArrayLength(array); ++i) {
      auto pair = static_cast<jobjectArray>(env_->GetObjectArrayElement(array, i));
      pairs.push_back(Strings(pair));
      env_->DeleteLocalRef(pair);
    }
    env_->DeleteLocalRef(array);
    return pairs;
  }

  // Members are initialized in the order they are declared, so the VM is up before the tree is
  // made. A JNIEnv is valid only on its own thread, so the helpers must run on the thread that
  // built the fixture.
  JNIEnv* env_ = ServerClassesEnv();
  ManagerTree tree_;
  jobject server_;
};

// FindClass wants slashes between packages and a $ before a nested class; Infos builds its array
// signature from the same form.
constexpr char kCrawlerInfo[] = "com/toveld/server/Server$CrawlerInfo";
constexpr char kSearchFilterInfo[] = "com/toveld/server/Server$SearchFilterInfo";

TEST_F(ServerNativesTest, FixedTablesOfLanguagesAndEncodings) {
  const std::vector<Info> languages = Infos("getAvailableLanguages", "com/toveld/server/Server$LanguageInfo");
  const std::vector<Info> expected = {{0, u"English", u""}, {1, u"French", u""},   {2, u"Italian", u""},
                                      {3, u"German", u""},  {4, u"Spanish", u""},  {5, u"Chinese", u""},
                                      {6, u"Japanese", u""}, {7, u"Korean", u""}};
  EXPECT_EQ(languages, expected);

  const std::vector<Info> encodings =
      Infos("getAvailableEncodings", "com/toveld/server/Server$CharacterEncodingInfo");
  // ASSERT and not EXPECT, because the indexed reads below need all 63 entries, up to
  // encodings[62].
  ASSERT_EQ(encodings.size(), 63u);
  // Ids equal positions throughout, so the samples below check the place of an entry as well as
  // its text.
  for (size_t i = 0; i < encodings.size(); ++i) EXPECT_EQ(encodings[i].id, static_cast<int>(i));
  EXPECT_EQ(encodings[0], (Info{0, u"ISO_8859-1", u"Western European (ISO)"}));
  EXPECT_EQ(encodings[13], (Info{13, u"UTF-8", u"Unicode (UTF-8)"}));
  // Entries 39 and 40 share a description and differ in id and name, so a description doesn't
  // identify an encoding.
  EXPECT_EQ(encodings[39], (Info{39, u"CP869", u"Greek, Modern (DOS)"}));
  EXPECT_EQ(encodings[40], (Info{40, u"IBM869", u"Greek, Modern (DOS)"}));
  EXPECT_EQ(encodings[62], (Info{62, u"IBM424", u"IBM EBCDIC (Hebrew)"}));
}

TEST_F(ServerNativesTest, EmptyRegistriesGiveEmptyArraysAndOnlyTheBuiltInCrawlers) {
  // The helpers fail on null, so these comparisons pass only when the natives return real arrays
  // of length zero.
  EXPECT_EQ(Infos("getAvailableCrawlers", kCrawlerInfo), (std::vector<Info>{{0, u"Web Crawler", u""}, {1, u"Directory Crawler", u""}, {2, u"Database Crawler", u""}}));
  EXPECT_EQ(Infos("getAvailableSearchFilters", kSearchFilterInfo), std::vector<Info>{});
  EXPECT_EQ(MimeTypes(), std::vector<WString>{});
  EXPECT_EQ(ExtensionMapping(), std::vector<std::vector<WString>>{});
}

TEST_F(ServerNativesTest, CrawlersAreListedOnlyOnceTheCollectionManagerIsUp) {
  // A collection whose folder went while the server was down: the manager
  // logs it as it starts.
  CollectionManager::Instance().CreateCollection(u"Gone", u"");
  // The manager has to be gone before the folder is removed, so that its next start is the one
  // that meets the missing folder.
  CollectionManager::Destroy();
  std::filesystem::remove_all(tree_.BinDir() + "Gone");

  std::filesystem::create_directories(tree_.BinDir() + "crawlers");
  // copy_file doesn't create folders, so the crawlers folder is made first.
  std::filesystem::copy_file(TestCrawlersJarPath(), tree_.BinDir() + "crawlers/TestCrawlers.jar");
  WriteWholeFile(tree_.BinDir() + "crawlers.xml",
                 "<Crawlers><Crawler TypeID=\"150\" Name=\"Mail\" Type=\"Java\">"
                 "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.CountingCrawler\"/></Crawler>"
                 "</Crawlers>");
  // Reset only after the jar and the XML are in place, so that no state from before them is left
  // in the registry.
  CrawlerManager::Instance().ResetForTesting();
  const std::vector<Info> crawlers = Infos("getAvailableCrawlers", kCrawlerInfo);
  // Nothing in the test has started the manager again since Destroy, so this log line shows that
  // listing the crawlers did.
  EXPECT_NE(tree_.GeneralLogLines().find("Error reading collection Gone directory " + tree_.BinDir() + "Gone\n"),
            std::string::npos);
  EXPECT_EQ(crawlers, (std::vector<Info>{{0, u"Web Crawler", u""}, {1, u"Directory Crawler", u""}, {2, u"Database Crawler", u""}, {150, u"Mail", u""}}));

  // A reload reads crawlers.xml as it is now.
  WriteWholeFile(tree_.BinDir() + "crawlers.xml",
                 "<Crawlers><Crawler TypeID=\"151\" Name=\"News\" Type=\"Java\">"
                 "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.CountingCrawler\"/></Crawler>"
                 "</Crawlers>");
  CallVoid("reloadCrawlers");
  // 150 is gone and 151 is there: a reload replaces the configured crawlers and keeps the three
  // built-in ones.
  EXPECT_EQ(Infos("getAvailableCrawlers", kCrawlerInfo), (std::vector<Info>{{0, u"Web Crawler", u""}, {1, u"Directory Crawler", u""}, {2, u"Database Crawler", u""}, {151, u"News", u""}}));
}

TEST_F(ServerNativesTest, ParsersListAndReload) {
  WriteWholeFile(tree_.BinDir() + "parsers.xml",
                 "<Parsers><MimeMap MimeType=\"text/plain\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>"
                 "<MimeMap MimeType=\"text/html\" DLLName=\"Fennick.dll\" FactoryName=\"HTMLParserFactory\"/>"
                 "<ExtensionMap Ext=\"txt\" MimeType=\"text/plain\"/>"
                 "<ExtensionMap Ext=\"htm\" MimeType=\"text/html\"/></Parsers>");
  DocParser::Instance().ResetForTesting();
  // The file names text/plain first, yet text/html is expected first: the list comes sorted, not
  // in file order. The mapping below likewise puts htm before txt.
  EXPECT_EQ(MimeTypes(), (std::vector<WString>{u"text/html", u"text/plain"}));
  EXPECT_EQ(ExtensionMapping(),
            (std::vector<std::vector<WString>>{{u"htm", u"text/html"}, {u"txt", u"text/plain"}}));

  WriteWholeFile(tree_.BinDir() + "parsers.xml",
                 "<Parsers><MimeMap MimeType=\"text/csv\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>"
                 "<ExtensionMap Ext=\"csv\" MimeType=\"text/csv\"/></Parsers>");
  CallVoid("reloadParsers");
  // Only the new type is left, so the reload drops the old entries and doesn't merge the two
  // files.
  EXPECT_EQ(MimeTypes(), std::vector<WString>{u"text/csv"});
  EXPECT_EQ(ExtensionMapping(), (std::vector<std::vector<WString>>{{u"csv", u"text/csv"}}));
}

TEST_F(ServerNativesTest, SearchFiltersListAndReload) {
  const auto write = [&](const std::string& body) {
    WriteWholeFile(tree_.BinDir() + "filters.xml", "<Filters>" + body + "</Filters>");
  };
  // .NET filters: with the VM running, a Java filter is offered only when
  // its jar makes one.
  write("<Filter FilterID=\"9\" Name=\"Nine\" Description=\"odd\"><Location Assembly=\"N\" Class=\"a.N\"/></Filter>"
        "<Filter FilterID=\"4\" Name=\"Four\"><Location Assembly=\"F\" Class=\"a.F\"/></Filter>");
  SearchFilters::Instance().ResetForTesting();
  // The file has 9 before 4 and the list has 4 before 9, so filters come by id. Filter 4 has no
  // Description attribute and gives an empty text, not a missing record.
  EXPECT_EQ(Infos("getAvailableSearchFilters", kSearchFilterInfo),
            (std::vector<Info>{{4, u"Four", u""}, {9, u"Nine", u"odd"}}));

  write("<Filter FilterID=\"5\" Name=\"Five\"><Location Assembly=\"F\" Class=\"a.F\"/></Filter>");
  CallVoid("reloadSearchFilters");
  // Filters 4 and 9 are no longer in the file and must leave the list too.
  EXPECT_EQ(Infos("getAvailableSearchFilters", kSearchFilterInfo), (std::vector<Info>{{5, u"Five", u""}}));
}

}  // namespace
}  // namespace Toveld
