// The program exports every native of the Java server classes under its JNI
// name, so that a VM binding natives by name finds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace Toveld {
namespace {

// The dynamic symbols the program defines that begin with `prefix`.
std::set<std::string> ExportedWith(const std::string& prefix) {
  std::set<std::string> names;
  // TOVELD_PROGRAM must be a string literal, since it is joined to the command at compile time.
  // The -D option reads the dynamic symbol table, the one a lookup by name at run time uses, and
  // --defined-only drops symbols the program merely imports.
  FILE* nm = popen("nm -D --defined-only " TOVELD_PROGRAM, "r");
  // Without nm the set stays empty, so the callers' comparisons fail with every name missing.
  if (nm == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    // The line end has to go before the last space is looked for: a newline would stay in the
    // name, and a trailing space would leave the name empty.
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // The name is the last word of an nm line, after the address and the type letter. In a line
    // without a space, rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken.
    const std::string name = text.substr(text.rfind(' ') + 1);
    // Searching backwards from position 0 matches only at the start of the name. With the prefix
    // "Java_com_toveld_Document_", the symbol "Java_com_toveld_Document_getText" is kept as
    // "getText".
    if (name.rfind(prefix, 0) == 0) names.insert(name.substr(prefix.size()));
  }
  pclose(nm);
  return names;
}

// The sets are compared whole, so an extra export fails as surely as a missing one. A native added
// to or removed from one of these classes changes its list here as well as its count and the total
// in EveryNativeClassIsExported.
TEST(JavaExportsTest, ServerClassNativesAreExportedUnderTheirJniNames) {
  const std::set<std::string> server = {"getAvailableCrawlers", "getAvailableLanguages", "getAvailableEncodings",
                                        "getMimeTypes", "getExtensionMimeTypeMapping", "reloadCrawlers",
                                        "reloadParsers", "getAvailableSearchFilters", "reloadSearchFilters"};
  EXPECT_EQ(ExportedWith("Java_com_toveld_server_ServerImpl_"), server);

  const std::set<std::string> manager = {
      "createCollection", "addCollection",          "deleteCollection", "removeCollection",
      "mergeCollection",  "purgeCollection",        "collectionExists", "closeCollection",
      "disableCollection", "enableCollection",      "getNumberOfCollections", "getDefaultPath",
      "getAllCollectionStatus", "getCollection",    "renameCollection", "getNumDocsInAllCollections"};
  EXPECT_EQ(ExportedWith("Java_com_toveld_server_CollectionManagerImpl_"), manager);

  const std::set<std::string> collection = {
      "addDocumentX", "applyCollectionDelta", "buildCollectionDelta", "closeCollection", "createCategorizationModel",
      "deleteCollection", "deletePartitions", "disableCollection", "enableCollection", "flush", "getAllAttributes",
      "getAllCrawlerStatus", "getAllowDuplicateDocuments", "getAllowEstimatedResultCount", "getAutoRelatedFeedback",
      "getCollectionStatistics", "getDescription", "getExtraDataSize", "getIndexNoiseWords", "getLanguages",
      "getLastDocumentModificationTime", "getListOfPartitions", "getLogLevel", "getMaxPassageLength",
      "getMaxSearchThreads", "getMinPassageLength", "getName", "getNumberOfDocuments",
      "getNumberOfDocumentsInEachLanguage", "getPath", "getReadOnly", "getRelatedDocuments",
      "getSaveDeltaInformation", "getStatus", "getUsesSentences", "getWantRelatedWords", "optimize",
      "purgeCollection", "rebalance", "release", "search", "searchXml", "setAllowDuplicateDocuments",
      "setAllowEstimatedResultCount", "setAutoRelatedFeedback", "setDescription", "setExtraDataSize",
      "setIndexNoiseWords", "setLogLevel", "setMaxPassageLength", "setMaxSearchThreads", "setMinPassageLength",
      "setReadOnly", "setSaveDeltaInformation", "setUsesSentences", "setWantRelatedWords",
      // Attributes, crawlers, documents and lookups.
      "addAttribute__Ljava_lang_String_2", "addAttribute__Ljava_lang_String_2Ljava_lang_String_2IZZZZZ",
      "deleteAttribute", "getAttribute", "getValuesForAttribute", "createCrawler", "getCrawler", "deleteCrawler",
      "removeDocument", "addPartition", "getWildcards", "getDocumentSummary"};
  EXPECT_EQ(ExportedWith("Java_com_toveld_server_CollectionImpl_"), collection);

  const std::set<std::string> dirCrawler = {
      "addCrawlSchedule", "getDefaultCharacterEncoding", "getDefaultLanguage", "getCrawlerStats",
      "getLastCrawledTime", "getName", "getNextScheduledTime", "getOptimizeAfterCrawl", "getRootDirectory",
      "getScheduledTimes", "getStatus", "getType", "getVirtualMapping", "isRecursive", "pause",
      "removeAllCrawledDocuments", "removeAllSchedules", "removeCrawlSchedule", "resume",
      "setDefaultCharacterEncoding", "setDefaultLanguage", "setOptimizeAfterCrawl", "setRecursive",
      "setRootDirectory", "setVirtualMapping", "start", "stop", "getDeleteOnMissingSource",
      "setDeleteOnMissingSource"};
  // A set swallows a name listed twice, so this checks the list itself before it is compared with
  // the program.
  EXPECT_EQ(dirCrawler.size(), 29u);
  EXPECT_EQ(ExportedWith("Java_com_toveld_server_DirCrawlerImpl_"), dirCrawler);
}

// With the web, database and Java crawler classes every native class is
// bound: the program exports exactly the 280 natives, class by class.
TEST(JavaExportsTest, EveryNativeClassIsExported) {
  const struct {
    // The closing underscore is part of the prefix: it keeps "Document_" from also counting the
    // natives of DocumentBase.
    const char* prefix;
    size_t count;
    // One method name that must be among the exports. For the HTTP, database and Java crawler
    // classes, this and the count are all that is checked, as no test here lists their names in
    // full.
    const char* sample;
  } classes[] = {
      {"Java_com_toveld_server_ServerImpl_", 9, "reloadCrawlers"},
      {"Java_com_toveld_server_CollectionManagerImpl_", 16, "getCollection"},
      {"Java_com_toveld_server_CollectionImpl_", 68, "getCrawler"},
      {"Java_com_toveld_server_HttpCrawlerImpl_", 62, "getPathToDB"},
      {"Java_com_toveld_server_DirCrawlerImpl_", 29, "isRecursive"},
      {"Java_com_toveld_server_DatabaseCrawlerImpl_", 38, "getTestResults"},
      {"Java_com_toveld_server_JavaCrawlerImpl_", 24, "reinitializeCrawler"},
      {"Java_com_toveld_Toveld_", 4, "outputToLog"},
      {"Java_com_toveld_CustomCrawler_", 17, "continueCrawl"},
      {"Java_com_toveld_DocumentBase_", 7, "getLanguage"},
      {"Java_com_toveld_Document_", 6, "getText"},
  };
  size_t total = 0;
  for (const auto& c : classes) {
    const std::set<std::string> names = ExportedWith(c.prefix);
    EXPECT_EQ(names.size(), c.count) << c.prefix;
    EXPECT_EQ(names.count(c.sample), 1u) << c.prefix << c.sample;
    // The expected count is added, not the number found, so the total below checks the table
    // alone.
    total += c.count;
  }
  EXPECT_EQ(total, 280u);
  // A native of a class that the table lacks is noticed only here: one such export would make this
  // 281 while each row still passes.
  EXPECT_EQ(ExportedWith("Java_").size(), 280u);
}

// The extension classes' overloads carry their argument signatures.
TEST(JavaExportsTest, ExtensionClassNativesAreExportedUnderTheirJniNames) {
  using Names = std::set<std::string>;
  // The parentheses around Names{...} are needed because the preprocessor would otherwise split
  // the macro's arguments at the commas inside the braces. In the second parseDocument, "__"
  // starts the signature and "_3" encodes "[", so "_3B" is a byte array, followed by an int, a
  // String and an int.
  EXPECT_EQ(ExportedWith("Java_com_toveld_Toveld_"),
            (Names{"outputToGeneralLog", "outputToLog", "parseDocument__ILjava_lang_String_2I",
                   "parseDocument___3BILjava_lang_String_2I"}));
  EXPECT_EQ(ExportedWith("Java_com_toveld_CustomCrawler_"),
            (Names{"getStatus", "getName", "getLastCrawlTime", "getType", "getDefaultLanguage",
                   "getDefaultCharacterEncoding", "addDocument", "incrementNumberOfNewDocuments",
                   "incrementNumberOfUnchangedDocuments", "incrementNumberOfDeletedDocuments",
                   "incrementNumberOfChangedDocuments", "incrementNumberOfProcessedDocuments",
                   "incrementNumberOfSeenDocuments", "removeDocument", "continueCrawl",
                   "parseDocument__Ljava_lang_String_2", "parseDocument___3BILjava_lang_String_2I"}));
  // The three addAttribute overloads differ in their second argument: a String, an int or a
  // java.util.Date.
  EXPECT_EQ(ExportedWith("Java_com_toveld_DocumentBase_"),
            (Names{"getLanguage", "setLanguage", "addAttribute__Ljava_lang_String_2Ljava_lang_String_2",
                   "addAttribute__Ljava_lang_String_2I", "addAttribute__Ljava_lang_String_2Ljava_util_Date_2",
                   "getAttribute", "finalize"}));
  EXPECT_EQ(ExportedWith("Java_com_toveld_Document_"),
            (Names{"getText", "setText", "getTextLength", "addField", "getNumberOfFields", "getField"}));
}

}  // namespace
}  // namespace Toveld
