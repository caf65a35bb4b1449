// CrawlerNatives: what the natives of the crawler wrapper classes
// (com.toveld.server.DirCrawlerImpl and its web, database and Java
// siblings) share. A wrapper stands for a crawler of a collection through
// its `long` field "peer": a cell (JavaPeer.h) with a counted reference of
// its own. The crawler classes have no release, so a cell lives as long as
// the process and keeps its crawler alive also after the crawler left its
// collection.
//
// A wrapper whose "peer" is 0 (an object the server did not make) is never
// dereferenced: its natives throw ServerException (code 78), as they do
// for a cell whose crawler is not of the class's kind.
//
// TOVELD_COMMON_CRAWLER_NATIVES defines, for one class, the natives every
// crawler class has, exported under their JNI names; each runs under
// GuardNative (JavaNativeGuard.h), so a ServerRuntimeError reaches Java as
// a ServerException and the native returns 0, false or null.
#pragma once

#include <jni.h>

#include <string_view>
#include <vector>

#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "crawlers/interfaces/ICrawler.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Ref.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaNativeGuard.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CrawlerRecords.h"

namespace Toveld {

// One wrapper class as its registration caches it.
struct JavaCrawlerClass {
  jclass type = nullptr;
  jmethodID init = nullptr;  // "()V"
  jfieldID peer = nullptr;   // "J"
};

// Caches the class `className` (slash form), its constructor and its
// "peer" (registration only); ends the process with `missingLine` when the
// class is missing, with its own line when a member is.
void CacheJavaCrawlerClass(JNIEnv* env, JavaCrawlerClass& javaClass, const char* className,
                           std::string_view missingLine);

// As CacheJavaCrawlerClass for a class the server can run without: a
// missing class or member is logged by name, its exception cleared, and
// false returned with `javaClass` left unset.
bool TryCacheJavaCrawlerClass(JNIEnv* env, JavaCrawlerClass& javaClass, const char* className);

// A new wrapper of `javaClass` with a cell of its own holding `crawler`;
// null when the VM cannot make it (its exception pending), and with a
// ServerException thrown when the class was never cached.
jobject NewJavaCrawlerWrapper(JNIEnv* env, const JavaCrawlerClass& javaClass, Ref<ICrawler> crawler);

// The crawler of `wrapper`, as a reference of the caller's own; raises 78
// when its "peer" is 0, 7 (its name) when its collection deleted it.
Ref<ICrawler> CrawlerOfWrapper(JNIEnv* env, jobject wrapper, const JavaCrawlerClass& javaClass);

// `body(crawler)` with the crawler of `wrapper` as a `Kind`, guarded as the
// natives are; `empty` after a failure. Raises 78 when the crawler is not
// a `Kind`. The crawler stays referenced until the body returns.
template <typename Kind, typename Result, typename Body>
Result WithCrawler(JNIEnv* env, jobject wrapper, const JavaCrawlerClass& javaClass, const char* native,
                   Result empty, Body&& body) noexcept {
  return GuardNative(env, native, empty, [&] {
    const Ref<ICrawler> crawler = CrawlerOfWrapper(env, wrapper, javaClass);
    auto* kind = dynamic_cast<Kind*>(crawler.get());
    if (kind == nullptr) throw ServerRuntimeError(kErrorUnboundJavaCrawler);
    return body(*kind);
  });
}
template <typename Kind, typename Body>
void WithCrawler(JNIEnv* env, jobject wrapper, const JavaCrawlerClass& javaClass, const char* native,
                 Body&& body) noexcept {
  WithCrawler<Kind>(env, wrapper, javaClass, native, 0, [&](Kind& kind) {
    body(kind);
    return 0;
  });
}

// The crawler's schedules as a ScheduleInfo[] (NewJavaScheduleInfoArray).
jobjectArray ScheduledTimesOf(JNIEnv* env, ICrawler& crawler);

}  // namespace Toveld

#define TOVELD_CRAWLER_NATIVE_NAME(Class, name) Java_com_toveld_server_##Class##_##name

// A native that gives `expression` (of `crawler`, a Kind&) as a JavaType;
// the wrapper is checked also when `expression` does not use the crawler.
#define TOVELD_CRAWLER_GETTER(Class, javaClass, Kind, JavaType, name, expression)                         \
  JNIEXPORT JavaType JNICALL TOVELD_CRAWLER_NATIVE_NAME(Class, name)(JNIEnv * env, jobject self) {       \
    return ::Toveld::WithCrawler<Kind>(env, self, javaClass, #Class "." #name, JavaType{},                \
                                       [&]([[maybe_unused]] Kind & crawler) {                             \
                                         return static_cast<JavaType>(expression);                        \
                                       });                                                                \
  }

// A native that runs `statement` (of `crawler`, a Kind&); the _WITH form
// takes one Java argument, `value`, of JavaType.
#define TOVELD_CRAWLER_ACTION(Class, javaClass, Kind, name, statement)                              \
  JNIEXPORT void JNICALL TOVELD_CRAWLER_NATIVE_NAME(Class, name)(JNIEnv * env, jobject self) {     \
    ::Toveld::WithCrawler<Kind>(env, self, javaClass, #Class "." #name, [&](Kind & crawler) { statement; }); \
  }
#define TOVELD_CRAWLER_ACTION_WITH(Class, javaClass, Kind, JavaType, name, statement)                            \
  JNIEXPORT void JNICALL TOVELD_CRAWLER_NATIVE_NAME(Class, name)(JNIEnv * env, jobject self, JavaType value) { \
    ::Toveld::WithCrawler<Kind>(env, self, javaClass, #Class "." #name, [&](Kind & crawler) { statement; });   \
  }

// The natives of every crawler class but deleteOnMissingSource's two.
// `Kind` is the interface with the kind's GetCrawlStats, `layout` the
// kind's CrawlStatisticsLayout. Defines extern "C" functions.
#define TOVELD_COMMON_CRAWLER_NATIVES(Class, javaClass, Kind, layout)                                             \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jstring, getName,                                   \
                        ::Toveld::WStringToJString(env, crawler.GetName()))                                       \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jint, getStatus, crawler.GetStatus())               \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jint, getType, crawler.GetType())                   \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jint, getDefaultLanguage,                           \
                        crawler.GetDefaultLanguage())                                                             \
  TOVELD_CRAWLER_ACTION_WITH(Class, javaClass, ::Toveld::ICrawler, jint, setDefaultLanguage,                      \
                             crawler.SetDefaultLanguage(value))                                                   \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jint, getDefaultCharacterEncoding,                  \
                        crawler.GetDefaultCharacterEncoding())                                                    \
  TOVELD_CRAWLER_ACTION_WITH(Class, javaClass, ::Toveld::ICrawler, jint, setDefaultCharacterEncoding,             \
                             crawler.SetDefaultCharacterEncoding(value))                                          \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jboolean, getOptimizeAfterCrawl,                    \
                        crawler.GetOptimizeAfterCrawl())                                                          \
  TOVELD_CRAWLER_ACTION_WITH(Class, javaClass, ::Toveld::ICrawler, jboolean, setOptimizeAfterCrawl,               \
                             crawler.SetOptimizeAfterCrawl(value != 0))                                           \
  TOVELD_CRAWLER_ACTION_WITH(Class, javaClass, ::Toveld::ICrawler, jboolean, start, crawler.Start(value != 0))    \
  TOVELD_CRAWLER_ACTION(Class, javaClass, ::Toveld::ICrawler, stop, crawler.Stop())                               \
  TOVELD_CRAWLER_ACTION(Class, javaClass, ::Toveld::ICrawler, pause, crawler.Pause())                             \
  TOVELD_CRAWLER_ACTION(Class, javaClass, ::Toveld::ICrawler, resume, crawler.Resume())                           \
  TOVELD_CRAWLER_ACTION(Class, javaClass, ::Toveld::ICrawler, removeAllCrawledDocuments,                          \
                        crawler.RemoveCrawledArticles())                                                          \
  JNIEXPORT jint JNICALL TOVELD_CRAWLER_NATIVE_NAME(Class, addCrawlSchedule)(JNIEnv * env, jobject self,          \
                                                                             jint type, jint param, jint hour,   \
                                                                             jint minute) {                      \
    return ::Toveld::WithCrawler<::Toveld::ICrawler>(                                                             \
        env, self, javaClass, #Class ".addCrawlSchedule", jint{},                                                 \
        [&](::Toveld::ICrawler& crawler) { return jint{crawler.AddCrawlSchedule(type, param, hour, minute)}; });  \
  }                                                                                                               \
  JNIEXPORT jboolean JNICALL TOVELD_CRAWLER_NATIVE_NAME(Class, removeCrawlSchedule)(JNIEnv * env, jobject self,   \
                                                                                    jint scheduleId) {           \
    return ::Toveld::WithCrawler<::Toveld::ICrawler>(                                                             \
        env, self, javaClass, #Class ".removeCrawlSchedule", jboolean{},                                          \
        [&](::Toveld::ICrawler& crawler) { return static_cast<jboolean>(crawler.RemoveCrawlSchedule(scheduleId)); }); \
  }                                                                                                               \
  TOVELD_CRAWLER_ACTION(Class, javaClass, ::Toveld::ICrawler, removeAllSchedules, crawler.RemoveAllSchedules())   \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jobjectArray, getScheduledTimes,                    \
                        ::Toveld::ScheduledTimesOf(env, crawler))                                                 \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jobject, getNextScheduledTime,                      \
                        ::Toveld::TimeToJavaDate(env, crawler.GetNextScheduledTime()))                            \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jobject, getLastCrawledTime,                        \
                        ::Toveld::TimeToJavaDate(env, crawler.GetLastCrawlTime()))                                \
  JNIEXPORT jobject JNICALL TOVELD_CRAWLER_NATIVE_NAME(Class, getCrawlerStats)(JNIEnv * env, jobject self) {      \
    return ::Toveld::WithCrawler<Kind>(env, self, javaClass, #Class ".getCrawlerStats", jobject{},                \
                                       [&](Kind& crawler) {                                                       \
                                         int32_t statistics[::Toveld::kMaxCrawlStatistics] = {};                  \
                                         crawler.GetCrawlStats(statistics);                                       \
                                         return ::Toveld::NewJavaCrawlerStats(env, statistics, layout);                \
                                       });                                                                        \
  }

// getDeleteOnMissingSource and setDeleteOnMissingSource, which every class
// but the Java crawler's has.
#define TOVELD_DELETE_ON_MISSING_SOURCE_NATIVES(Class, javaClass)                                    \
  TOVELD_CRAWLER_GETTER(Class, javaClass, ::Toveld::ICrawler, jboolean, getDeleteOnMissingSource,    \
                        crawler.GetDeleteOnMissingSource())                                          \
  TOVELD_CRAWLER_ACTION_WITH(Class, javaClass, ::Toveld::ICrawler, jboolean, setDeleteOnMissingSource, \
                             crawler.SetDeleteOnMissingSource(value != 0))

// One row of a crawler class's registration table.
#define TOVELD_CRAWLER_NATIVE_ROW(Class, name, signature)                     \
  JNINativeMethod {                                                           \
    const_cast<char*>(#name), const_cast<char*>(signature),                   \
        reinterpret_cast<void*>(&TOVELD_CRAWLER_NATIVE_NAME(Class, name))     \
  }
