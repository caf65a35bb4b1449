// The registration tables bind each Java method to the native exported
// under its JNI name, in the tables' fixed order.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "server/java/CollectionManagerNatives.h"
#include "server/java/CollectionNatives.h"
#include "server/java/DatabaseCrawlerNatives.h"
#include "server/java/DirCrawlerNatives.h"
#include "server/java/HttpCrawlerNatives.h"
#include "server/java/JavaCrawlerNatives.h"
#include "server/java/ServerNatives.h"

namespace Toveld {
namespace {

// Checks the tables that tie the Java classes' native methods to C++ functions, without starting a
// VM. Four tables are compared row by row with written-out lists, and the other three crawler
// tables are measured against the directory crawler's rows. The last test goes over all seven and
// compares each function pointer with the symbol exported under the name JNI derives for that row.
// Rows are copied as text for the first two checks, which therefore say nothing about the
// pointers.
struct Row {
  std::string name;
  std::string signature;
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison shows names and
// signatures instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name << " " << row.signature; }

// Copies the C strings into std::string, because comparing them directly would compare addresses.
// The function pointer is left out.
std::vector<Row> RowsOf(std::span<const JNINativeMethod> table) {
  std::vector<Row> rows;
  for (const JNINativeMethod& method : table) rows.push_back({method.name, method.signature});
  return rows;
}

// Comparing vectors checks length, order and content together: a row that is added, dropped, moved
// or given another signature fails. A signature lists the argument types in parentheses and then
// the return type, so (Ljava/lang/String;Z)V takes a string and a boolean and returns nothing. A
// changed Java declaration needs the same change in its table and here.
TEST(NativeTablesTest, RowsInOrder) {
  const std::vector<Row> server = {
      {"getAvailableCrawlers", "()[Lcom/toveld/server/Server$CrawlerInfo;"},
      {"getAvailableLanguages", "()[Lcom/toveld/server/Server$LanguageInfo;"},
      {"getAvailableEncodings", "()[Lcom/toveld/server/Server$CharacterEncodingInfo;"},
      {"getMimeTypes", "()[Ljava/lang/String;"},
      {"getExtensionMimeTypeMapping", "()[[Ljava/lang/String;"},
      {"reloadCrawlers", "()V"},
      {"reloadParsers", "()V"},
      {"getAvailableSearchFilters", "()[Lcom/toveld/server/Server$SearchFilterInfo;"},
      {"reloadSearchFilters", "()V"},
  };
  EXPECT_EQ(RowsOf(ServerNativeTable()), server);

  const std::string makes = "(Ljava/lang/String;Ljava/lang/String;)Lcom/toveld/server/Collection;";
  const std::vector<Row> manager = {
      {"createCollection", makes},
      {"addCollection", makes},
      {"deleteCollection", "(Ljava/lang/String;)V"},
      {"removeCollection", "(Ljava/lang/String;)V"},
      {"mergeCollection", "(Ljava/lang/String;Ljava/lang/String;Z)V"},
      {"purgeCollection", "(Ljava/lang/String;)V"},
      {"collectionExists", "(Ljava/lang/String;)Z"},
      {"closeCollection", "(Ljava/lang/String;)V"},
      {"disableCollection", "(Ljava/lang/String;)V"},
      {"enableCollection", "(Ljava/lang/String;)V"},
      {"getNumberOfCollections", "()I"},
      {"getDefaultPath", "()Ljava/lang/String;"},
      {"getAllCollectionStatus", "()[Lcom/toveld/server/CollectionInfo;"},
      {"getCollection", "(Ljava/lang/String;)Lcom/toveld/server/Collection;"},
      {"renameCollection", "(Ljava/lang/String;Ljava/lang/String;)V"},
      {"getNumDocsInAllCollections", "()I"},
  };
  EXPECT_EQ(RowsOf(CollectionManagerNativeTable()), manager);

  // addAttribute stands here twice, with one argument and with eight. The signature is what tells
  // the two rows apart, and it also gives them the long form of the JNI name in the last test.
  const std::vector<Row> collection = {
      {"addAttribute", "(Ljava/lang/String;)V"},
      {"addAttribute", "(Ljava/lang/String;Ljava/lang/String;IZZZZZ)V"},
      {"closeCollection", "()V"},
      {"createCrawler", "(ILjava/lang/String;)Lcom/toveld/server/Crawler;"},
      {"createCategorizationModel", "(I)V"},
      {"deleteAttribute", "(Ljava/lang/String;)V"},
      {"deleteCollection", "()V"},
      {"deleteCrawler", "(Ljava/lang/String;)V"},
      {"disableCollection", "()V"},
      {"enableCollection", "()V"},
      {"flush", "(Z)V"},
      {"getAllAttributes", "()[Lcom/toveld/server/AttributeInformation;"},
      {"getAllCrawlerStatus", "()[Lcom/toveld/server/CrawlerInfo;"},
      {"getAttribute", "(Ljava/lang/String;)Lcom/toveld/server/AttributeInformation;"},
      {"getAutoRelatedFeedback", "()Z"},
      {"getCollectionStatistics", "()Lcom/toveld/server/CollectionStatistics;"},
      {"getCrawler", "(Ljava/lang/String;)Lcom/toveld/server/Crawler;"},
      {"getDescription", "()Ljava/lang/String;"},
      {"getExtraDataSize", "()I"},
      {"getLanguages", "()[I"},
      {"getLogLevel", "()I"},
      {"getMaxSearchThreads", "()I"},
      {"getName", "()Ljava/lang/String;"},
      {"getNumberOfDocuments", "()I"},
      {"getNumberOfDocumentsInEachLanguage", "()[I"},
      {"getPath", "()Ljava/lang/String;"},
      {"getRelatedDocuments", "(Ljava/lang/String;I)Lcom/toveld/server/SearchResults;"},
      {"getStatus", "()I"},
      {"getWantRelatedWords", "()Z"},
      {"optimize", "(Z)V"},
      {"purgeCollection", "()V"},
      {"removeDocument", "(Ljava/lang/String;)V"},
      {"search", "(Lcom/toveld/server/Query;II)Lcom/toveld/server/SearchResults;"},
      {"setAutoRelatedFeedback", "(Z)V"},
      {"setDescription", "(Ljava/lang/String;)V"},
      {"setExtraDataSize", "(I)V"},
      {"setLogLevel", "(I)V"},
      {"setMaxSearchThreads", "(I)V"},
      {"setWantRelatedWords", "(Z)V"},
      {"getIndexNoiseWords", "()Z"},
      {"setIndexNoiseWords", "(Z)V"},
      {"getUsesSentences", "()Z"},
      {"setUsesSentences", "(Z)V"},
      {"release", "()V"},
      {"getMinPassageLength", "()I"},
      {"getMaxPassageLength", "()I"},
      {"setMinPassageLength", "(I)V"},
      {"setMaxPassageLength", "(I)V"},
      {"getReadOnly", "()Z"},
      {"setReadOnly", "(Z)V"},
      {"getListOfPartitions", "()[Lcom/toveld/server/PartitionInformation;"},
      {"addPartition", "(Ljava/lang/String;)V"},
      {"rebalance", "(Z)V"},
      {"deletePartitions", "([IZ)V"},
      {"getAllowDuplicateDocuments", "()Z"},
      {"setAllowDuplicateDocuments", "(Z)V"},
      {"addDocumentX", "(Lcom/toveld/Document;)V"},
      {"buildCollectionDelta", "(Ljava/util/Date;Ljava/lang/String;)I"},
      {"applyCollectionDelta", "(Ljava/lang/String;)V"},
      {"getLastDocumentModificationTime", "()Ljava/util/Date;"},
      {"getSaveDeltaInformation", "()Z"},
      {"setSaveDeltaInformation", "(Z)V"},
      {"getWildcards", "(Ljava/lang/String;I)[Ljava/lang/String;"},
      {"getAllowEstimatedResultCount", "()Z"},
      {"setAllowEstimatedResultCount", "(Z)V"},
      {"searchXml", "(Lcom/toveld/server/Query;II)Ljava/lang/String;"},
      {"getDocumentSummary", "(Ljava/lang/String;I)[Ljava/lang/String;"},
      {"getValuesForAttribute", "(Ljava/lang/String;)[Ljava/lang/String;"},
  };
  EXPECT_EQ(RowsOf(CollectionNativeTable()), collection);

  // Of these 29 rows, six are the directory crawler's own; the other 23 are what the next test
  // looks for in the other crawler tables.
  const std::vector<Row> dirCrawler = {
      {"addCrawlSchedule", "(IIII)I"},
      {"getDefaultCharacterEncoding", "()I"},
      {"getDefaultLanguage", "()I"},
      {"getCrawlerStats", "()Lcom/toveld/server/CrawlerStats;"},
      {"getLastCrawledTime", "()Ljava/util/Date;"},
      {"getName", "()Ljava/lang/String;"},
      {"getNextScheduledTime", "()Ljava/util/Date;"},
      {"getOptimizeAfterCrawl", "()Z"},
      {"getRootDirectory", "()Ljava/lang/String;"},
      {"getScheduledTimes", "()[Lcom/toveld/server/ScheduleInfo;"},
      {"getStatus", "()I"},
      {"getType", "()I"},
      {"getVirtualMapping", "()Ljava/lang/String;"},
      {"isRecursive", "()Z"},
      {"pause", "()V"},
      {"removeAllCrawledDocuments", "()V"},
      {"removeAllSchedules", "()V"},
      {"removeCrawlSchedule", "(I)Z"},
      {"resume", "()V"},
      {"setDefaultCharacterEncoding", "(I)V"},
      {"setDefaultLanguage", "(I)V"},
      {"setOptimizeAfterCrawl", "(Z)V"},
      {"setRecursive", "(Z)V"},
      {"setRootDirectory", "(Ljava/lang/String;)V"},
      {"setVirtualMapping", "(Ljava/lang/String;)V"},
      {"start", "(Z)V"},
      {"stop", "()V"},
      {"getDeleteOnMissingSource", "()Z"},
      {"setDeleteOnMissingSource", "(Z)V"},
  };
  EXPECT_EQ(RowsOf(DirCrawlerNativeTable()), dirCrawler);
}

// The web and database classes have every row of the directory class but
// its own six; the Java crawler class has those but the two
// deleteOnMissingSource rows. No class binds a name twice.
TEST(NativeTablesTest, CrawlerClassTablesShareTheCommonRows) {
  // Leaving rows out by name alone is enough, since no name occurs twice in the directory table.
  const std::set<std::string> directoryOnly = {"getRootDirectory", "setRootDirectory", "getVirtualMapping",
                                               "setVirtualMapping", "isRecursive", "setRecursive"};
  // Taken from the live table, not from a second list, so a common row added to the directory
  // crawler is at once expected of the web and database crawlers too.
  std::vector<Row> common;
  for (const Row& row : RowsOf(DirCrawlerNativeTable())) {
    if (directoryOnly.count(row.name) == 0) common.push_back(row);
  }
  // With 23 common rows, the web table has 39 rows of its own (62 - 23), the database table 15 (38
  // - 23) and the Java crawler table 3 (24 - 21). A row added to one of these tables changes its
  // size here.
  const struct {
    std::span<const JNINativeMethod> table;
    size_t size;
    size_t sharedRows;
  } classes[] = {{HttpCrawlerNativeTable(), 62, common.size()},
                 {DatabaseCrawlerNativeTable(), 38, common.size()},
                 {JavaCrawlerNativeTable(), 24, common.size() - 2}};
  for (const auto& c : classes) {
    const std::vector<Row> rows = RowsOf(c.table);
    EXPECT_EQ(rows.size(), c.size);
    std::set<std::string> names;
    // The insertion reports false for a name already in the set. With no name repeated, these
    // three tables need only the short JNI names.
    for (const Row& row : rows) EXPECT_TRUE(names.insert(row.name).second) << row.name;
    size_t shared = 0;
    // Adds 1 for each common row found, wherever it stands in the table. Name and signature must
    // both match, so a method with the right name but other arguments is not counted.
    for (const Row& row : common) shared += std::find(rows.begin(), rows.end(), row) != rows.end();
    EXPECT_EQ(shared, c.sharedRows) << c.size;
  }
}

// The JNI name of a row's native: an overloaded method's carries its
// mangled argument signature.
std::string JniName(const std::string& prefix, std::span<const JNINativeMethod> table, const JNINativeMethod& row) {
  // The row counts itself, so 1 means that its name is not overloaded within the table. The whole
  // table has to be passed in for this to hold.
  int sameName = 0;
  for (const JNINativeMethod& other : table) sameName += std::string(other.name) == row.name;
  // The method name goes in as it stands, which is right only for names without characters that
  // JNI escapes, such as an underscore.
  std::string symbol = prefix + row.name;
  if (sameName == 1) return symbol;
  symbol += "__";
  const std::string signature = row.signature;
  // Takes what stands between the parentheses: for (I)V the closing one is at index 2, so one
  // character, I, is read. The return type is no part of a JNI name. The one-argument
  // addAttribute, (Ljava/lang/String;)V, thus ends in addAttribute__Ljava_lang_String_2.
  for (char c : signature.substr(1, signature.find(')') - 1)) {
    switch (c) {
      case '/': symbol += '_'; break;
      // A plain underscore already stands for the slash, so a real one needs its own escape, as do
      // the semicolon and the bracket. Type letters and ASCII letters and digits pass unchanged.
      case '_': symbol += "_1"; break;
      case ';': symbol += "_2"; break;
      case '[': symbol += "_3"; break;
      default: symbol += c;
    }
  }
  return symbol;
}

// Each row's function is the one exported under the row's JNI name, so a
// VM that binds by name finds the same code.
TEST(NativeTablesTest, RowsBindTheExportedNatives) {
  // The prefix is Java_, the class's full name with underscores for its dots, and one more
  // underscore before the method name. It names the Impl class, since JNI builds the symbol from
  // the class that declares the native.
  struct Table {
    const char* prefix;
    std::span<const JNINativeMethod> rows;
  };
  const Table tables[] = {{"Java_com_toveld_server_ServerImpl_", ServerNativeTable()},
                          {"Java_com_toveld_server_CollectionManagerImpl_", CollectionManagerNativeTable()},
                          {"Java_com_toveld_server_CollectionImpl_", CollectionNativeTable()},
                          {"Java_com_toveld_server_DirCrawlerImpl_", DirCrawlerNativeTable()},
                          {"Java_com_toveld_server_HttpCrawlerImpl_", HttpCrawlerNativeTable()},
                          {"Java_com_toveld_server_DatabaseCrawlerImpl_", DatabaseCrawlerNativeTable()},
                          {"Java_com_toveld_server_JavaCrawlerImpl_", JavaCrawlerNativeTable()}};
  // A null path gives a handle on the running program itself, together with the libraries loaded
  // with it. The natives must therefore be linked into the test and visible in its dynamic symbol
  // table; being compiled in is not enough.
  void* self = dlopen(nullptr, RTLD_NOW);
  for (const Table& table : tables) {
    for (const JNINativeMethod& row : table.rows) {
      const std::string symbol = JniName(table.prefix, table.rows, row);
      // dlsym gives null for a symbol it cannot find, so a native that is misnamed or not exported
      // fails here just as one bound to the wrong row does. The message shows the name that was
      // looked up.
      EXPECT_EQ(dlsym(self, symbol.c_str()), row.fnPtr) << symbol;
    }
  }
}

}  // namespace
}  // namespace Toveld
