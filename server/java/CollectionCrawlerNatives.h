// CollectionCrawlerNatives: the CollectionImpl natives that create, find
// and delete the collection's crawlers, and the wrappers they hand to Java.
// createCrawler and getCrawler give the wrapper class of the crawler's type
// (NewJavaCrawler), each with a peer cell of its own; a crawler whose type
// has no wrapper class, and a crawler-table entry without a crawler object,
// throw ServerException "Unknown crawler type" and give null.
#pragma once

#include <jni.h>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Ref.h"

namespace Toveld {

// The wrapper of `crawler` for its type: HttpCrawlerImpl for type 0,
// DirCrawlerImpl for 1, DatabaseCrawlerImpl for 2 and JavaCrawlerImpl for
// 100 to 199. For a
// null crawler or any other type, throws ServerException "Unknown crawler
// type" (nothing is dereferenced) and gives null; null too when the VM
// cannot make the wrapper (its exception pending).
jobject NewJavaCrawler(JNIEnv* env, Ref<ICrawler> crawler);

extern "C" {

// Throws ServerException: 6 for a name in use, 10 for an unregistered type.
JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_createCrawler(JNIEnv* env, jobject self, jint type,
                                                                             jstring name);
// By name in any letter case; 7 for an unknown name.
JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getCrawler(JNIEnv* env, jobject self, jstring name);
// Wrappers made before keep their crawler; 7 for an unknown name.
JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_deleteCrawler(JNIEnv* env, jobject self, jstring name);

}  // extern "C"

}  // namespace Toveld
