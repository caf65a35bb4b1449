// RemoteOperationCodes: the operation codes of the remote collection
// protocol, one table per object kind (RemoteEndpoint.h). Arguments and
// results of each code: the dispatch (RemoteDispatch.h) reads and writes
// them, the remote collection and the crawler proxy send them.
#pragma once

#include <cstdint>

namespace Toveld {

// Object kind 0: the collection manager.
enum RemoteManagerCode : uint32_t {
  kManagerCreateCollection = 0,  // name, nullable folder -> id
  kManagerPurgeCollection = 1,   // name
  kManagerGetCollection = 2,     // name -> id
  kManagerDisableCollection = 3,
  kManagerEnableCollection = 4,
  kManagerCodes = 5,
};

// Object kind 1: a collection. Codes marked "local" are answered by the
// remote collection itself and never sent; 21 to 23 are answered with the
// word 0 and call nothing.
enum RemoteCollectionCode : uint32_t {
  kGetDescription = 0,  // local
  kSetDescription = 1,
  kGetLanguages = 2,
  kGetMaxDocumentAge = 3,
  kSetMaxDocumentAge = 4,
  kGetMaxSearchThreads = 5,
  kGetWantRelatedWords = 6,
  kGetAutoRelatedFeedback = 7,
  kGetUsesSentences = 8,
  kGetExtraDataSize = 9,
  kGetIndexNoiseWords = 10,
  kSetIndexNoiseWords = 11,
  kSetMaxSearchThreads = 12,
  kSetWantRelatedWords = 13,
  kSetAutoRelatedFeedback = 14,
  kSetUsesSentences = 15,
  kSetExtraDataSize = 16,
  kOptimize = 17,
  kFlush = 18,
  kGetRelatedDocuments = 19,  // url, count -> found (always false)
  kSearch = 20,               // search request -> found, results
  kUnused21 = 21,
  kUnused22 = 22,
  kUnused23 = 23,
  kPurgeCollection = 24,
  kDisableCollection = 25,
  kEnableCollection = 26,
  kCloseCollection = 27,
  kGetStatus = 28,  // local
  kCreateCrawler = 29,
  kGetCrawler = 30,
  kDeleteCrawler = 31,
  kGetAllCrawlerStatus = 32,
  kAddAttribute2 = 33,
  kAddAttribute = 34,
  kGetAllAttributes = 35,
  kGetAttribute = 36,
  kDeleteAttribute = 37,
  kGetLogLevel = 38,
  kSetLogLevel = 39,
  kRemoveDocument = 40,
  kGetNumberOfPartitions = 41,
  kDeleteCollection = 42,
  kGetListOfPartitions = 43,
  kAddPartition = 44,
  kRebalance = 45,
  kDeletePartitions = 46,
  kGetMinPassageLength = 47,
  kGetMaxPassageLength = 48,
  kGetReadOnly = 49,
  kSetMinPassageLength = 50,
  kSetMaxPassageLength = 51,
  kSetReadOnly = 52,
  kSetAllowDuplicateDocuments = 53,
  kGetAllowDuplicateDocuments = 54,
  kGetNumberOfDocuments = 55,  // local
  kCollectionCodes = 56,
};

// Object kind 2: a directory crawler; the crawler's name is the first
// argument of every code.
enum RemoteCrawlerCode : uint32_t {
  kCrawlerGetStatus = 0,
  kCrawlerGetLastCrawlTime = 1,
  kCrawlerGetDefaultLanguage = 2,
  kCrawlerGetOptimizeAfterCrawl = 3,
  kCrawlerGetDefaultCharacterEncoding = 4,
  kCrawlerGetDeleteOnMissingSource = 5,
  kCrawlerSetDeleteOnMissingSource = 6,
  kCrawlerSetOptimizeAfterCrawl = 7,
  kCrawlerSetDefaultLanguage = 8,
  kCrawlerSetDefaultCharacterEncoding = 9,
  kCrawlerStop = 10,
  kCrawlerPause = 11,
  kCrawlerResume = 12,
  kCrawlerStart = 13,
  kCrawlerRemoveCrawledArticles = 14,
  kCrawlerGetScheduledTimes = 15,
  kCrawlerAddCrawlSchedule = 16,
  kCrawlerRemoveCrawlSchedule = 17,
  kCrawlerRemoveAllSchedules = 18,
  kCrawlerGetNextScheduledTime = 19,
  kCrawlerGetRootDirectory = 20,
  kCrawlerGetVirtualMapping = 21,
  kCrawlerIsRecursive = 22,
  kCrawlerSetVirtualMapping = 23,
  kCrawlerSetRootDirectory = 24,
  kCrawlerSetRecursive = 25,
  kCrawlerGetCrawlStats = 26,
  kCrawlerCodes = 27,
};

}  // namespace Toveld
