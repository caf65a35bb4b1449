#include "server/java/CollectionCrawlerNatives.h"

#include "crawlers/DirCrawlerImpl.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/ThrowJavaException.h"
#include "server/java/CollectionNatives.h"
#include "server/java/DirCrawlerNatives.h"

namespace Toveld {

jobject NewJavaCrawler(JNIEnv* env, Ref<ICrawler> crawler) {
  if (crawler && crawler->GetType() == kDirCrawlerType) return NewJavaDirCrawler(env, std::move(crawler));
  ThrowNewJavaException(env, kServerExceptionClass, "Unknown crawler type");
  return nullptr;
}

extern "C" {

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_createCrawler(JNIEnv* env, jobject self, jint type,
                                                                             jstring name) {
  return WithCollection(env, self, "CollectionImpl.createCrawler", jobject{}, [&](Collection& collection) {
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
