/*
 * Copies the collection's attribute, crawler and partition lists into arrays of Java records, and
 * passes partition deletions on. The three Cache functions must run first: they store the class,
 * constructor and field IDs in file-wide structures that the list natives and
 * NewJavaAttributeInformation then read without checking. Each list native takes a snapshot into a
 * vector and gives NewRecordArray a callback that fills one record by index. A callback returns
 * false when the VM could not make a string or date.
 */
#include "server/java/CollectionListNatives.h"

#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaRegistration.h"
#include "server/java/CollectionNatives.h"
#include "server/java/JavaRecordArrays.h"

namespace Toveld {

namespace {

// JNI handles for the Java record class. The members start null and are usable only after
// CacheAttributeInformationClass; the field IDs hold as long as the class stays loaded, which the
// global reference in `type` ensures.
struct AttributeInformationClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID name = nullptr;
  jfieldID searchName = nullptr;
  jfieldID valueType = nullptr;
  jfieldID searchable = nullptr;
  jfieldID sortable = nullptr;
  jfieldID returnedWithResults = nullptr;
  jfieldID tokenized = nullptr;
  // Filled from the attribute's `dimension`, although the Java field has another name.
  jfieldID topicId = nullptr;
};

// Handles for the crawler record, set by CacheCrawlerInfoClass. Its two times are object fields
// holding a java.util.Date, so filling them can fail, unlike the integer fields.
struct CrawlerInfoClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID name = nullptr;
  jfieldID status = nullptr;
  jfieldID crawlerType = nullptr;
  jfieldID lastCrawlTime = nullptr;
  jfieldID nextScheduledTime = nullptr;
};

// Handles for the partition record, set by CachePartitionInformationClass. The Java field names
// differ from these members: numberOfDocuments, for example, is the handle of num_docs.
struct PartitionInformationClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID partitionId = nullptr;
  jfieldID location = nullptr;
  jfieldID numberOfDocuments = nullptr;
  jfieldID numberOfSegments = nullptr;
  jfieldID numberCached = nullptr;
  jfieldID status = nullptr;
};

// Written at registration and only read afterwards, with no lock, so registration must finish
// before a native that uses them can run.
AttributeInformationClass g_attributeClass;
CrawlerInfoClass g_crawlerClass;
PartitionInformationClass g_partitionClass;

// Fills an AttributeInformation from `attribute`; false when a string
// cannot be made.
bool FillAttributeInformation(JNIEnv* env, jobject record, const AttributeDefinition& attribute) {
  const AttributeInformationClass& c = g_attributeClass;
  // The plain fields come first because setting them allocates nothing; the strings, which can
  // fail, come last.
  env->SetIntField(record, c.valueType, attribute.type);
  env->SetIntField(record, c.topicId, attribute.dimension);
  env->SetBooleanField(record, c.searchable, attribute.searchable);
  env->SetBooleanField(record, c.sortable, attribute.sortable);
  env->SetBooleanField(record, c.returnedWithResults, attribute.returnedWithResults);
  env->SetBooleanField(record, c.tokenized, attribute.tokenized);
  // The && stops at the first string that fails, so no further JNI call is made while the VM's
  // exception is pending.
  return SetStringField(env, record, c.name, attribute.name) &&
         SetStringField(env, record, c.searchName, attribute.searchName);
}

}  // namespace

jobject NewJavaAttributeInformation(JNIEnv* env, const AttributeDefinition& attribute) {
  jobject record = env->NewObject(g_attributeClass.type, g_attributeClass.init);
  // On a failed fill the half-filled record is dropped and not handed to Java. Its local reference
  // goes when the native returns to the VM.
  if (record == nullptr || !FillAttributeInformation(env, record, attribute)) return nullptr;
  return record;
}

void CacheAttributeInformationClass(JNIEnv* env) {
  constexpr char kName[] = "com.toveld.server.AttributeInformation";
  AttributeInformationClass& c = g_attributeClass;
  // JNI wants the class name with slashes, while kName has dots. The reference must be global: a
  // local one would end when registration returns, long before the natives use it.
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/AttributeInformation",
                                  "Can't find com.toveld.server.AttributeInformation. Aborted.");
  c.name = FieldOrAbort(env, c.type, kName, "name", "Ljava/lang/String;");
  c.searchName = FieldOrAbort(env, c.type, kName, "searchName", "Ljava/lang/String;");
  c.valueType = FieldOrAbort(env, c.type, kName, "type", "I");
  c.searchable = FieldOrAbort(env, c.type, kName, "searchable", "Z");
  c.sortable = FieldOrAbort(env, c.type, kName, "sortable", "Z");
  c.returnedWithResults = FieldOrAbort(env, c.type, kName, "returnedWithResults", "Z");
  c.tokenized = FieldOrAbort(env, c.type, kName, "tokenized", "Z");
  c.topicId = FieldOrAbort(env, c.type, kName, "topicId", "I");
  // "()V" is the constructor without arguments, so the Java class must keep one; the values are
  // set field by field afterwards.
  c.init = MethodOrAbort(env, c.type, kName, "<init>", "()V");
}

void CacheCrawlerInfoClass(JNIEnv* env) {
  constexpr char kName[] = "com.toveld.server.CrawlerInfo";
  CrawlerInfoClass& c = g_crawlerClass;
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/CrawlerInfo",
                                  "Can't find com.toveld.server.CrawlerInfo. Aborted.");
  c.name = FieldOrAbort(env, c.type, kName, "name", "Ljava/lang/String;");
  c.status = FieldOrAbort(env, c.type, kName, "status", "I");
  c.crawlerType = FieldOrAbort(env, c.type, kName, "type", "I");
  // Declared as java.util.Date, in line with SetJavaDateField, which fills it in
  // getAllCrawlerStatus.
  c.lastCrawlTime = FieldOrAbort(env, c.type, kName, "lastCrawlTime", "Ljava/util/Date;");
  c.nextScheduledTime = FieldOrAbort(env, c.type, kName, "nextScheduledTime", "Ljava/util/Date;");
  c.init = MethodOrAbort(env, c.type, kName, "<init>", "()V");
}

void CachePartitionInformationClass(JNIEnv* env) {
  constexpr char kName[] = "com.toveld.server.PartitionInformation";
  PartitionInformationClass& c = g_partitionClass;
  // Two blanks before "Aborted.": the line start-up scripts look for.
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/PartitionInformation",
                                  "Can't find com.toveld.server.PartitionInformation.  Aborted.");
  c.init = MethodOrAbort(env, c.type, kName, "<init>", "()V");
  // These strings are the names declared in Java, some with underscores. Renaming a field there
  // needs the same change here.
  c.partitionId = FieldOrAbort(env, c.type, kName, "partition_id", "I");
  c.location = FieldOrAbort(env, c.type, kName, "location", "Ljava/lang/String;");
  c.numberOfDocuments = FieldOrAbort(env, c.type, kName, "num_docs", "I");
  c.numberOfSegments = FieldOrAbort(env, c.type, kName, "num_segments", "I");
  c.numberCached = FieldOrAbort(env, c.type, kName, "num_cached", "I");
  c.status = FieldOrAbort(env, c.type, kName, "status", "I");
}

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getAllAttributes(JNIEnv* env, jobject self) {
  return WithCollection(env, self, "CollectionImpl.getAllAttributes", jobjectArray{}, [&](Collection& collection) {
    std::vector<Ref<AttributeDefinition>> attributes;
    collection.GetAllAttributes(attributes);
    const AttributeInformationClass& c = g_attributeClass;
    // The callback runs inside this call, so capturing the local vector by reference holds.
    return NewRecordArray(env, c.type, c.init, attributes.size(),
                          [&](jobject record, size_t i) { return FillAttributeInformation(env, record, *attributes[i]); });
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getAllCrawlerStatus(JNIEnv* env, jobject self) {
  return WithCollection(env, self, "CollectionImpl.getAllCrawlerStatus", jobjectArray{}, [&](Collection& collection) {
    std::vector<CrawlerInfo> crawlers;
    collection.GetAllCrawlerStatus(crawlers);
    const CrawlerInfoClass& c = g_crawlerClass;
    return NewRecordArray(env, c.type, c.init, crawlers.size(), [&](jobject record, size_t i) {
      const CrawlerInfo& crawler = crawlers[i];
      // The same order as for attributes: integers first, then the name and the two dates,
      // stopping at the first one that cannot be made.
      env->SetIntField(record, c.status, crawler.status);
      env->SetIntField(record, c.crawlerType, crawler.type);
      return SetStringField(env, record, c.name, crawler.name) &&
             SetJavaDateField(env, record, c.lastCrawlTime, crawler.lastCrawlTime) &&
             SetJavaDateField(env, record, c.nextScheduledTime, crawler.nextScheduledTime);
    });
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getListOfPartitions(JNIEnv* env, jobject self) {
  return WithCollection(env, self, "CollectionImpl.getListOfPartitions", jobjectArray{}, [&](Collection& collection) {
    std::vector<PartitionInformation> partitions;
    // The array length and its contents come from this one list, so a partition added or removed
    // meanwhile cannot make them disagree.
    collection.GetListOfPartitions(partitions);
    const PartitionInformationClass& c = g_partitionClass;
    return NewRecordArray(env, c.type, c.init, partitions.size(), [&](jobject record, size_t i) {
      const PartitionInformation& partition = partitions[i];
      env->SetIntField(record, c.partitionId, partition.partitionId);
      env->SetIntField(record, c.numberOfDocuments, partition.numberOfDocuments);
      env->SetIntField(record, c.numberOfSegments, partition.numberOfSegments);
      env->SetIntField(record, c.numberCached, partition.numberCached);
      env->SetIntField(record, c.status, partition.status);
      return SetStringField(env, record, c.location, partition.location);
    });
  });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_deletePartitions(JNIEnv* env, jobject self, jintArray ids,
                                                                              jboolean async) {
  WithCollection(env, self, "CollectionImpl.deletePartitions", [&](Collection& collection) {
    // Checked before GetArrayLength, which must not be given a null array. The throw sits inside
    // the lambda so that WithCollection can turn it into the Java exception.
    if (ids == nullptr) throw ServerRuntimeError(kErrorNullJavaPartitionIds);
    std::vector<int32_t> partitionIds(static_cast<size_t>(env->GetArrayLength(ids)));
    // Copies the ids out of the Java array, so nothing has to be released and later changes by the
    // caller have no effect on the deletion. An empty array copies nothing and still reaches
    // DeletePartitions with an empty list.
    env->GetIntArrayRegion(ids, 0, static_cast<jsize>(partitionIds.size()), partitionIds.data());
    // A failed copy leaves an exception pending in the VM; returning here deletes nothing and lets
    // Java see it.
    if (env->ExceptionCheck()) return;
    collection.DeletePartitions(partitionIds, async != 0);
  });
}

}  // extern "C"

}  // namespace Toveld
