// The registration tables bind each Java method to the native exported
// under its JNI name, in the tables' fixed order.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <span>
#include <string>
#include <vector>

#include "server/java/CollectionManagerNatives.h"
#include "server/java/CollectionNatives.h"
#include "server/java/ServerNatives.h"

namespace Toveld {
namespace {

struct Row {
  std::string name;
  std::string signature;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name << " " << row.signature; }

std::vector<Row> RowsOf(std::span<const JNINativeMethod> table) {
  std::vector<Row> rows;
  for (const JNINativeMethod& method : table) rows.push_back({method.name, method.signature});
  return rows;
}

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

  const std::vector<Row> collection = {
      {"closeCollection", "()V"},
      {"createCategorizationModel", "(I)V"},
      {"deleteCollection", "()V"},
      {"disableCollection", "()V"},
      {"enableCollection", "()V"},
      {"flush", "(Z)V"},
      {"getAllAttributes", "()[Lcom/toveld/server/AttributeInformation;"},
      {"getAllCrawlerStatus", "()[Lcom/toveld/server/CrawlerInfo;"},
      {"getAutoRelatedFeedback", "()Z"},
      {"getCollectionStatistics", "()Lcom/toveld/server/CollectionStatistics;"},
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
      {"rebalance", "(Z)V"},
      {"deletePartitions", "([IZ)V"},
      {"getAllowDuplicateDocuments", "()Z"},
      {"setAllowDuplicateDocuments", "(Z)V"},
      {"buildCollectionDelta", "(Ljava/util/Date;Ljava/lang/String;)I"},
      {"applyCollectionDelta", "(Ljava/lang/String;)V"},
      {"getLastDocumentModificationTime", "()Ljava/util/Date;"},
      {"getSaveDeltaInformation", "()Z"},
      {"setSaveDeltaInformation", "(Z)V"},
      {"getAllowEstimatedResultCount", "()Z"},
      {"setAllowEstimatedResultCount", "(Z)V"},
      {"searchXml", "(Lcom/toveld/server/Query;II)Ljava/lang/String;"},
      {"addDocumentX", "(Lcom/toveld/Document;)V"},
  };
  EXPECT_EQ(RowsOf(CollectionNativeTable()), collection);
}

// Each row's function is the one exported under the row's JNI name, so a
// VM that binds by name finds the same code.
TEST(NativeTablesTest, RowsBindTheExportedNatives) {
  struct Table {
    const char* prefix;
    std::span<const JNINativeMethod> rows;
  };
  const Table tables[] = {{"Java_com_toveld_server_ServerImpl_", ServerNativeTable()},
                          {"Java_com_toveld_server_CollectionManagerImpl_", CollectionManagerNativeTable()},
                          {"Java_com_toveld_server_CollectionImpl_", CollectionNativeTable()}};
  void* self = dlopen(nullptr, RTLD_NOW);
  for (const Table& table : tables) {
    for (const JNINativeMethod& row : table.rows) {
      const std::string symbol = std::string(table.prefix) + row.name;
      EXPECT_EQ(dlsym(self, symbol.c_str()), row.fnPtr) << symbol;
    }
  }
}

}  // namespace
}  // namespace Toveld
