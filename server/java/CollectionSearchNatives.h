// CollectionSearchNatives: the CollectionImpl natives that search the
// collection. `search` and `getRelatedDocuments` give the results as a
// SearchResults object (JavaSearchResults.h); `searchXml` as the XML text
// the collection writes, decoded to the same characters.
//
// `search` and `searchXml` copy the thirteen fields of the Java Query into
// a new QueryRequest (a null text counts as "") and search from result 1
// when the start is below 1. A null query throws ServerException (code
// 73). A ServerRuntimeError becomes a ServerException and the result null.
// `search` gives null, with nothing thrown, for a collection without
// documents and for a failure other than a ServerRuntimeError, as
// `getRelatedDocuments` does for the latter; `searchXml` reports such a
// failure as the guard's unknown error.
#pragma once

#include <jni.h>

namespace Toveld {

// Caches com.toveld.server.Query and its fields (registration only; a
// missing class or field ends the process with its line).
void CacheQueryClass(JNIEnv* env);

extern "C" {

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_search(JNIEnv* env, jobject self, jobject query,
                                                                       jint start, jint count);
JNIEXPORT jstring JNICALL Java_com_toveld_server_CollectionImpl_searchXml(JNIEnv* env, jobject self, jobject query,
                                                                          jint start, jint count);
JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getRelatedDocuments(JNIEnv* env, jobject self,
                                                                                    jstring url, jint count);

}  // extern "C"

}  // namespace Toveld
