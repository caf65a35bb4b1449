/*
 * Turns what a Collection reports into Java int arrays and one filled record. The natives reach
 * the Collection through WithCollection, which also gets the empty value of their result type, and
 * gather plain C++ values before they ask the VM for objects. The record is built through the ids
 * in g_statisticsClass, so CacheCollectionStatisticsClass has to run before the first
 * getCollectionStatistics; the two array natives do not use those ids.
 */
#include "server/java/CollectionStatisticsNatives.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaRegistration.h"
#include "server/java/CollectionNatives.h"

namespace Toveld {

namespace {

// The method and field ids stay valid only while the Java class is loaded, which is why `type` is
// kept as a global reference beside them.
struct CollectionStatisticsClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID numberOfDocuments = nullptr;
  jfieldID numberOfPartitions = nullptr;
  jfieldID numberOfSegments = nullptr;
  jfieldID indexSize = nullptr;
  jfieldID lastDocumentModificationTime = nullptr;
  jfieldID lastCrawlTime = nullptr;
};

CollectionStatisticsClass g_statisticsClass;

// Copies the whole vector in one call, which works because jint is 32 bits wide like int32_t. An
// empty vector gives an array of length 0, so null means that the VM failed.
jintArray NewJavaIntArray(JNIEnv* env, const std::vector<int32_t>& values) {
  jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
  if (array == nullptr) return nullptr;
  env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
  return array;
}

}  // namespace

void CacheCollectionStatisticsClass(JNIEnv* env) {
  constexpr char kName[] = "com.toveld.server.CollectionStatistics";
  CollectionStatisticsClass& c = g_statisticsClass;
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/CollectionStatistics",
                                  "Can't find com.toveld.server.CollectionStatistics. Aborted.");
  c.init = MethodOrAbort(env, c.type, kName, "<init>", "()V");
  c.numberOfDocuments = FieldOrAbort(env, c.type, kName, "numberOfDocuments", "I");
  c.numberOfPartitions = FieldOrAbort(env, c.type, kName, "numberOfPartitions", "I");
  c.numberOfSegments = FieldOrAbort(env, c.type, kName, "numberOfSegments", "I");
  // "J" is a Java long, as the index can outgrow 32 bits. The signature has to match the declared
  // Java type, or the lookup fails.
  c.indexSize = FieldOrAbort(env, c.type, kName, "indexSize", "J");
  c.lastDocumentModificationTime =
      FieldOrAbort(env, c.type, kName, "lastDocumentModificationTime", "Ljava/util/Date;");
  c.lastCrawlTime = FieldOrAbort(env, c.type, kName, "lastCrawlTime", "Ljava/util/Date;");
}

extern "C" {

JNIEXPORT jintArray JNICALL Java_com_toveld_server_CollectionImpl_getLanguages(JNIEnv* env, jobject self) {
  return WithCollection(env, self, "CollectionImpl.getLanguages", jintArray{}, [&](Collection& collection) {
    std::vector<int32_t> languages;
    collection.GetLanguages(languages);
    return NewJavaIntArray(env, languages);
  });
}

JNIEXPORT jintArray JNICALL Java_com_toveld_server_CollectionImpl_getNumberOfDocumentsInEachLanguage(JNIEnv* env,
                                                                                                    jobject self) {
  return WithCollection(env, self, "CollectionImpl.getNumberOfDocumentsInEachLanguage", jintArray{},
                        [&](Collection& collection) {
                          std::vector<int32_t> languages;
                          collection.GetLanguages(languages);
                          // Overwrites each language number with its document count in place, so
                          // entry i here belongs to entry i of getLanguages: languages {1, 4} with
                          // 10 and 3 documents give {10, 3}. The two arrays come from separate
                          // calls and pair up only while the set of languages stays the same.
                          for (int32_t& language : languages) language = collection.GetNumberOfDocuments(language);
                          return NewJavaIntArray(env, languages);
                        });
}

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getCollectionStatistics(JNIEnv* env, jobject self) {
  return WithCollection(env, self, "CollectionImpl.getCollectionStatistics", jobject{}, [&](Collection& collection) {
    std::vector<PartitionInformation> partitions;
    collection.GetListOfPartitions(partitions);
    int32_t segments = 0;
    // The index alone: the collection's log, settings and crawl states
    // share its first folder.
    uint64_t bytes = 0;
    // Two partitions with 2 and 3 segments and 1000 and 500 bytes give 5 segments and 1500 bytes;
    // no partitions leave both sums at 0.
    for (const PartitionInformation& partition : partitions) {
      segments += partition.numberOfSegments;
      bytes += partition.indexBytes;
    }
    std::vector<CrawlerInfo> crawlers;
    collection.GetAllCrawlerStatus(crawlers);
    // Starting from 0 gives a collection without crawlers a defined time, and a crawler reporting
    // 0 never hides a later crawl of another one.
    int32_t lastCrawl = 0;
    for (const CrawlerInfo& crawler : crawlers) lastCrawl = std::max(lastCrawl, crawler.lastCrawlTime);

    const CollectionStatisticsClass& c = g_statisticsClass;
    jobject record = env->NewObject(c.type, c.init);
    // An exception is pending here, and JNI forbids setting fields in that state.
    if (record == nullptr) return jobject{};
    // The total is asked for under kLanguageAll rather than summed over the languages.
    env->SetIntField(record, c.numberOfDocuments, collection.GetNumberOfDocuments(kLanguageAll));
    env->SetIntField(record, c.numberOfPartitions, static_cast<jint>(partitions.size()));
    env->SetIntField(record, c.numberOfSegments, segments);
    env->SetLongField(record, c.indexSize, static_cast<jlong>(bytes));
    // The || stops after the first date that fails, so the second is not attempted with an
    // exception pending. A half-filled record is dropped rather than returned.
    if (!SetJavaDateField(env, record, c.lastDocumentModificationTime,
                          collection.GetLastDocumentModificationTime()) ||
        !SetJavaDateField(env, record, c.lastCrawlTime, lastCrawl)) {
      return jobject{};
    }
    return record;
  });
}

}  // extern "C"

}  // namespace Toveld
