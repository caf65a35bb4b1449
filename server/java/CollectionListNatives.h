// CollectionListNatives: the CollectionImpl natives that hand the
// collection's crawler, partition and attribute lists to Java as arrays of
// records (CrawlerInfo, PartitionInformation, AttributeInformation), and
// the one that deletes partitions. A list without entries gives an empty
// array, never null; a time gives a Date (0 gives 1970-01-01). When the VM
// cannot make an array, record, string or date the native returns null at
// once with the VM's exception pending.
#pragma once

#include <jni.h>

#include "index/AttributeAndFieldManager.h"

namespace Toveld {

// Cache the record classes and their members (registration only; each
// missing class or member ends the process with its line).
void CacheAttributeInformationClass(JNIEnv* env);
void CacheCrawlerInfoClass(JNIEnv* env);
void CachePartitionInformationClass(JNIEnv* env);

// A new AttributeInformation of `attribute`; null when the VM cannot make
// it or one of its strings.
jobject NewJavaAttributeInformation(JNIEnv* env, const AttributeDefinition& attribute);

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getAllAttributes(JNIEnv* env, jobject self);
JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getAllCrawlerStatus(JNIEnv* env, jobject self);
JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getListOfPartitions(JNIEnv* env, jobject self);
// A null array throws ServerException (code 72) and deletes nothing.
JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_deletePartitions(JNIEnv* env, jobject self, jintArray ids,
                                                                              jboolean async);

}  // extern "C"

}  // namespace Toveld
