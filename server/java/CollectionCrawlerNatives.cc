/*
 * Turns the collection's crawlers into Java objects and passes crawler creation, lookup and
 * deletion from Java to the collection. The create and get natives both end in NewJavaCrawler,
 * which picks the Java wrapper by the crawler's type number, so a new kind of crawler needs a
 * branch there. Deletion works by name alone and makes no wrapper.
 */
#include "server/java/CollectionCrawlerNatives.h"

#include "crawlers/database/DatabaseCrawlerImpl.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "crawlers/web/WebCrawlerImpl.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/ThrowJavaException.h"
#include "server/java/CollectionNatives.h"
#include "server/java/DatabaseCrawlerNatives.h"
#include "server/java/DirCrawlerNatives.h"
#include "server/java/HttpCrawlerNatives.h"
#include "server/java/JavaCrawlerNatives.h"

namespace Toveld {

namespace {

// The crawler types written in Java.
constexpr int32_t kFirstJavaCrawlerType = 100;
// Inclusive, as is the first: 199 still gets the Java crawler wrapper, 200 is an unknown type.
constexpr int32_t kLastJavaCrawlerType = 199;

}  // namespace

jobject NewJavaCrawler(JNIEnv* env, Ref<ICrawler> crawler) {
  // The type is read once, before any branch moves `crawler` away. A null crawler becomes -1,
  // which matches no branch and so falls through to the exception.
  const int32_t type = crawler ? crawler->GetType() : -1;
  if (type == kWebCrawlerType) return NewJavaHttpCrawler(env, std::move(crawler));
  if (type == kDirCrawlerType) return NewJavaDirCrawler(env, std::move(crawler));
  if (type == kDatabaseCrawlerType) return NewJavaDatabaseCrawler(env, std::move(crawler));
  if (type >= kFirstJavaCrawlerType && type <= kLastJavaCrawlerType) return NewJavaJavaCrawler(env, std::move(crawler));
  // This only leaves a Java exception pending and does not unwind C++, so the return below is
  // still needed.
  ThrowNewJavaException(env, kServerExceptionClass, "Unknown crawler type");
  return nullptr;
}

extern "C" {

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_createCrawler(JNIEnv* env, jobject self, jint type,
                                                                             jstring name) {
  return WithCollection(env, self, "CollectionImpl.createCrawler", jobject{}, [&](Collection& collection) {
    // The type number goes to the collection as given; the wrapper is chosen afterwards from what
    // the new crawler itself reports.
    return NewJavaCrawler(env, collection.CreateCrawler(type, JStringToWString(env, name)));
  });
}

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getCrawler(JNIEnv* env, jobject self, jstring name) {
  return WithCollection(env, self, "CollectionImpl.getCrawler", jobject{}, [&](Collection& collection) {
    return NewJavaCrawler(env, collection.GetCrawler(JStringToWString(env, name)));
  });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_deleteCrawler(JNIEnv* env, jobject self, jstring name) {
  WithCollection(env, self, "CollectionImpl.deleteCrawler",
                 [&](Collection& collection) { collection.DeleteCrawler(JStringToWString(env, name)); });
}

}  // extern "C"

}  // namespace Toveld
