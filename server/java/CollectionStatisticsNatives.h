// CollectionStatisticsNatives: the CollectionImpl natives that report what a
// collection holds: its languages (the numbers live documents have, in
// ascending order), the live documents of each of them, and a
// CollectionStatistics record (documents, partitions, segments, the bytes
// of the partitions' folders, the latest addition and the latest crawl; a
// time of 0 gives the date 1970-01-01). When the VM cannot make an array,
// record or date the native returns null at once with the VM's exception
// pending.
#pragma once

#include <jni.h>

namespace Toveld {

// Caches CollectionStatistics and its fields (registration only; a missing
// class or field ends the process with its line).
void CacheCollectionStatisticsClass(JNIEnv* env);

extern "C" {

JNIEXPORT jintArray JNICALL Java_com_toveld_server_CollectionImpl_getLanguages(JNIEnv* env, jobject self);
JNIEXPORT jintArray JNICALL Java_com_toveld_server_CollectionImpl_getNumberOfDocumentsInEachLanguage(JNIEnv* env,
                                                                                                    jobject self);
JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getCollectionStatistics(JNIEnv* env, jobject self);

}  // extern "C"

}  // namespace Toveld
