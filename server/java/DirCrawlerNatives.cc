/*
 * Connects the Java methods of DirCrawlerImpl to an IDirCrawler. The macro uses define the native
 * functions, and the table pairs each Java name and signature with one of them.
 * RegisterDirCrawlerNatives fills the cached class and then hands the table to the VM. The wrapper
 * factory and the natives both work through that cached class, so registration has to come before
 * either is used.
 */
#include "server/java/DirCrawlerNatives.h"

#include <iterator>

#include "crawlers/interfaces/IDirCrawler.h"
#include "server/java/CrawlerNatives.h"
#include "server/java/CrawlerRecords.h"

namespace Toveld {

namespace {

// Filled once by RegisterDirCrawlerNatives, then used by NewJavaDirCrawler and passed to each
// native macro below.
JavaCrawlerClass g_dirCrawlerClass;

}  // namespace

// Takes its own reference to the crawler and moves it on, so the caller's argument is consumed. It
// relies on the class cached at registration.
jobject NewJavaDirCrawler(JNIEnv* env, Ref<ICrawler> crawler) {
  return NewJavaCrawlerWrapper(env, g_dirCrawlerClass, std::move(crawler));
}

extern "C" {

TOVELD_COMMON_CRAWLER_NATIVES(DirCrawlerImpl, g_dirCrawlerClass, IDirCrawler, kDirectoryCrawlStatistics)
TOVELD_DELETE_ON_MISSING_SOURCE_NATIVES(DirCrawlerImpl, g_dirCrawlerClass)

TOVELD_CRAWLER_GETTER(DirCrawlerImpl, g_dirCrawlerClass, IDirCrawler, jstring, getRootDirectory,
                      WStringToJString(env, crawler.GetRootDirectory()))
TOVELD_CRAWLER_ACTION_WITH(DirCrawlerImpl, g_dirCrawlerClass, IDirCrawler, jstring, setRootDirectory,
                           crawler.SetRootDirectory(JStringToWString(env, value)))
TOVELD_CRAWLER_GETTER(DirCrawlerImpl, g_dirCrawlerClass, IDirCrawler, jstring, getVirtualMapping,
                      WStringToJString(env, crawler.GetVirtualMapping()))
TOVELD_CRAWLER_ACTION_WITH(DirCrawlerImpl, g_dirCrawlerClass, IDirCrawler, jstring, setVirtualMapping,
                           crawler.SetVirtualMapping(JStringToWString(env, value)))
TOVELD_CRAWLER_GETTER(DirCrawlerImpl, g_dirCrawlerClass, IDirCrawler, jboolean, isRecursive, crawler.IsRecursive())
TOVELD_CRAWLER_ACTION_WITH(DirCrawlerImpl, g_dirCrawlerClass, IDirCrawler, jboolean, setRecursive,
                           crawler.SetRecursive(value != 0))

}  // extern "C"

namespace {

#define TOVELD_ROW(name, signature) TOVELD_CRAWLER_NATIVE_ROW(DirCrawlerImpl, name, signature)

// RegisterNatives looks up each row by name and signature, so both must match a native method
// declared in the Java class. For example, "(IIII)I" takes four ints and returns an int, and
// "(Z)V" takes a boolean and returns nothing. The 29 rows are 21 common ones, 2 for
// deleteOnMissingSource and 6 for the directory settings.
const JNINativeMethod kDirCrawlerNatives[] = {
    TOVELD_ROW(addCrawlSchedule, "(IIII)I"),
    TOVELD_ROW(getDefaultCharacterEncoding, "()I"),
    TOVELD_ROW(getDefaultLanguage, "()I"),
    TOVELD_ROW(getCrawlerStats, "()Lcom/toveld/server/CrawlerStats;"),
    TOVELD_ROW(getLastCrawledTime, "()Ljava/util/Date;"),
    TOVELD_ROW(getName, "()Ljava/lang/String;"),
    TOVELD_ROW(getNextScheduledTime, "()Ljava/util/Date;"),
    TOVELD_ROW(getOptimizeAfterCrawl, "()Z"),
    TOVELD_ROW(getRootDirectory, "()Ljava/lang/String;"),
    TOVELD_ROW(getScheduledTimes, "()[Lcom/toveld/server/ScheduleInfo;"),
    TOVELD_ROW(getStatus, "()I"),
    TOVELD_ROW(getType, "()I"),
    TOVELD_ROW(getVirtualMapping, "()Ljava/lang/String;"),
    TOVELD_ROW(isRecursive, "()Z"),
    TOVELD_ROW(pause, "()V"),
    TOVELD_ROW(removeAllCrawledDocuments, "()V"),
    TOVELD_ROW(removeAllSchedules, "()V"),
    TOVELD_ROW(removeCrawlSchedule, "(I)Z"),
    TOVELD_ROW(resume, "()V"),
    TOVELD_ROW(setDefaultCharacterEncoding, "(I)V"),
    TOVELD_ROW(setDefaultLanguage, "(I)V"),
    TOVELD_ROW(setOptimizeAfterCrawl, "(Z)V"),
    TOVELD_ROW(setRecursive, "(Z)V"),
    TOVELD_ROW(setRootDirectory, "(Ljava/lang/String;)V"),
    TOVELD_ROW(setVirtualMapping, "(Ljava/lang/String;)V"),
    TOVELD_ROW(start, "(Z)V"),
    TOVELD_ROW(stop, "()V"),
    TOVELD_ROW(getDeleteOnMissingSource, "()Z"),
    TOVELD_ROW(setDeleteOnMissingSource, "(Z)V"),
};

#undef TOVELD_ROW

}  // namespace

std::span<const JNINativeMethod> DirCrawlerNativeTable() { return kDirCrawlerNatives; }

void RegisterDirCrawlerNatives(JNIEnv* env) {
  // Comes first because the binding below needs the class reference this stores.
  CacheJavaCrawlerClass(env, g_dirCrawlerClass, "com/toveld/server/DirCrawlerImpl",
                        "Can't find com.toveld.server.DirCrawlerImpl. Aborted.");
  // Done before the binding, so the record classes are ready by the time a bound native builds
  // statistics or schedules.
  CacheCrawlerRecordClasses(env);
  const jint bound = env->RegisterNatives(g_dirCrawlerClass.type, kDirCrawlerNatives,
                                          static_cast<jint>(std::size(kDirCrawlerNatives)));
  // RegisterNatives gives 0 on success. ExceptionDescribe prints the pending exception and also
  // clears it, so the caller can go on making JNI calls.
  if (bound != 0) env->ExceptionDescribe();
}

}  // namespace Toveld
