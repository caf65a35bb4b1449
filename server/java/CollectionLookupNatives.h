// CollectionLookupNatives: the CollectionImpl natives that remove a
// document, add a partition, and answer the lookups that give lists of
// strings: index terms that begin with a prefix and the summary sentences
// of a document. A list without entries gives an empty array, never null.
#pragma once

#include <jni.h>

namespace Toveld {

extern "C" {

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_removeDocument(JNIEnv* env, jobject self, jstring url);
JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_addPartition(JNIEnv* env, jobject self, jstring path);
JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getWildcards(JNIEnv* env, jobject self,
                                                                                  jstring prefix, jint maximum);
JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getDocumentSummary(JNIEnv* env, jobject self,
                                                                                        jstring url, jint percentage);

}  // extern "C"

}  // namespace Toveld
