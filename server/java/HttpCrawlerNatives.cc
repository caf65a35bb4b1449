/*
 * Connects the Java methods of HttpCrawlerImpl to an IWebCrawler. Most settings are a getter and
 * setter pair, so short macros produce both functions from the setting's name, while the table
 * further down lists each function for the VM. RegisterHttpCrawlerNatives caches the class and
 * then binds that table. Wrappers and natives depend on the cached class, so registration must
 * have succeeded before they are used. Adding a setting takes both a macro use and its table rows.
 */
#include "server/java/HttpCrawlerNatives.h"

#include <iterator>
#include <string>
#include <vector>

#include "crawlers/interfaces/IWebCrawler.h"
#include "server/java/CrawlerNatives.h"
#include "server/java/CrawlerRecords.h"
#include "server/java/NarrowJavaStrings.h"

namespace Toveld {

namespace {

// Filled by RegisterHttpCrawlerNatives, then shared by the wrapper factory and the web crawler
// natives.
JavaCrawlerClass g_httpCrawlerClass;

// The rules of `rules` as 8-bit strings; none for a null array, and a null
// element is skipped.
std::vector<std::string> FilterRulesOf(JNIEnv* env, jobjectArray rules) {
  std::vector<std::string> list;
  if (rules == nullptr) return list;
  // Reached only for a real array, since GetArrayLength must not be given null.
  const jsize count = env->GetArrayLength(rules);
  // The array length is an upper bound, because null elements add nothing: {"a", null, "b"}
  // reserves three places and yields two strings.
  list.reserve(static_cast<size_t>(count));
  for (jsize i = 0; i < count; ++i) {
    // Each call makes a new local reference. The cast needs no type check, because the native is
    // registered as taking a String[].
    auto rule = static_cast<jstring>(env->GetObjectArrayElement(rules, i));
    if (rule == nullptr) continue;
    list.push_back(JStringToNarrow(env, rule));
    // Released in each pass, since local references otherwise last until the native returns and a
    // long rule list would pile them up. The skipped null elements have no reference to release.
    env->DeleteLocalRef(rule);
  }
  return list;
}

}  // namespace

// Passes its reference to the crawler on to the new wrapper, using the class cached at
// registration.
jobject NewJavaHttpCrawler(JNIEnv* env, Ref<ICrawler> crawler) {
  return NewJavaCrawlerWrapper(env, g_httpCrawlerClass, std::move(crawler));
}

// Fixes the class, cache and interface arguments for the web natives. The expression is evaluated
// with `env` and `crawler` in scope, names that the wrapped macro supplies.
#define TOVELD_WEB_GETTER(JavaType, name, expression) \
  TOVELD_CRAWLER_GETTER(HttpCrawlerImpl, g_httpCrawlerClass, IWebCrawler, JavaType, name, expression)
// The last argument is a whole statement, so it may begin with an `if`, as the text setters do. It
// sees the Java argument as `value`. Commas inside its parentheses do not split the macro
// arguments.
#define TOVELD_WEB_SETTER(JavaType, name, statement) \
  TOVELD_CRAWLER_ACTION_WITH(HttpCrawlerImpl, g_httpCrawlerClass, IWebCrawler, JavaType, name, statement)
// A flag, a number, an 8-bit and a wide string setting with its two natives.
#define TOVELD_WEB_FLAG(Setting)                                         \
  TOVELD_WEB_GETTER(jboolean, get##Setting, crawler.Get##Setting())      \
  TOVELD_WEB_SETTER(jboolean, set##Setting, crawler.Set##Setting(value != 0))
// The setting's name is pasted into both the Java and the C++ names, so the two must be spelled
// alike, capitals included. For example, TOVELD_WEB_NUMBER(MaxHopsFromRoot) defines
// getMaxHopsFromRoot and setMaxHopsFromRoot, which call crawler.GetMaxHopsFromRoot() and
// crawler.SetMaxHopsFromRoot(value).
#define TOVELD_WEB_NUMBER(Setting)                               \
  TOVELD_WEB_GETTER(jint, get##Setting, crawler.Get##Setting()) \
  TOVELD_WEB_SETTER(jint, set##Setting, crawler.Set##Setting(value))
// The null test stands in front of the conversion, so for a null string neither the conversion nor
// the crawler's setter runs and the old text stays.
#define TOVELD_WEB_NARROW_TEXT(Setting)                                               \
  TOVELD_WEB_GETTER(jstring, get##Setting, NarrowToJString(env, crawler.Get##Setting())) \
  TOVELD_WEB_SETTER(jstring, set##Setting,                                              \
                    if (value != nullptr) crawler.Set##Setting(JStringToNarrow(env, value)))

extern "C" {

// Settings whose accessors follow the naming pattern use the short macros. The proxy user name and
// password are written out because they cross as wide strings, not 8-bit ones, and the database
// path because it has a getter only.
TOVELD_COMMON_CRAWLER_NATIVES(HttpCrawlerImpl, g_httpCrawlerClass, IWebCrawler, kWebCrawlStatistics)
TOVELD_DELETE_ON_MISSING_SOURCE_NATIVES(HttpCrawlerImpl, g_httpCrawlerClass)

TOVELD_WEB_NARROW_TEXT(RootURL)
TOVELD_WEB_NARROW_TEXT(AgentName)
TOVELD_WEB_NARROW_TEXT(ProxyName)
TOVELD_WEB_FLAG(DisallowURLsToCGI)
TOVELD_WEB_FLAG(DisallowURLsWithQuery)
TOVELD_WEB_FLAG(DisallowFrontPageDirs)
TOVELD_WEB_FLAG(FilterLotusDominoLinks)
TOVELD_WEB_FLAG(IgnoreRobotsTxt)
TOVELD_WEB_FLAG(IgnoreDocumentDirectives)
TOVELD_WEB_FLAG(IndexSSL)
TOVELD_WEB_FLAG(ManuallyDeleteOldDocuments)
TOVELD_WEB_NUMBER(MaxSimultaneousConnections)
TOVELD_WEB_NUMBER(NumberOfRetries)
TOVELD_WEB_NUMBER(HTTPConnectionTimeout)
TOVELD_WEB_NUMBER(SleepTimeBetweenRequests)
TOVELD_WEB_NUMBER(MaxHopsFromRoot)

TOVELD_WEB_GETTER(jstring, getProxyUserName, WStringToJString(env, crawler.GetProxyUserName()))
TOVELD_WEB_SETTER(jstring, setProxyUserName,
                  if (value != nullptr) crawler.SetProxyUserName(JStringToWString(env, value)))
// The stored password stays in the server.
TOVELD_WEB_GETTER(jstring, getProxyPassword, WStringToJString(env, WString()))
TOVELD_WEB_SETTER(jstring, setProxyPassword,
                  if (value != nullptr) crawler.SetProxyPassword(JStringToWString(env, value)))
TOVELD_WEB_GETTER(jstring, getPathToDB, WStringToJString(env, crawler.GetPathToDB()))

// The crawler hands out a copy of its rules taken under its lock, so a
// concurrent setURLFilters cannot change the list being converted.
TOVELD_WEB_GETTER(jobjectArray, getURLFilters, StringVectorToJStringArray(env, crawler.GetURLFilters()))
TOVELD_WEB_SETTER(jobjectArray, setURLFilters, crawler.SetURLFilters(FilterRulesOf(env, value)))

}  // extern "C"

#undef TOVELD_WEB_NARROW_TEXT
#undef TOVELD_WEB_NUMBER
#undef TOVELD_WEB_FLAG
#undef TOVELD_WEB_SETTER
#undef TOVELD_WEB_GETTER

namespace {

#define TOVELD_ROW(name, signature) TOVELD_CRAWLER_NATIVE_ROW(HttpCrawlerImpl, name, signature)

// Each flag, number and 8-bit text setting needs two rows here, one per function its macro
// defines. The 62 rows are 23 shared with the directory crawler (21 common, 2 for
// deleteOnMissingSource) and 39 for the web: 32 from the 16 paired settings, 4 for the proxy user
// name and password, 2 for the filters and 1 for the database path. In a signature,
// "[Ljava/lang/String;" is a String[].
const JNINativeMethod kHttpCrawlerNatives[] = {
    TOVELD_ROW(addCrawlSchedule, "(IIII)I"),
    TOVELD_ROW(getDefaultCharacterEncoding, "()I"),
    TOVELD_ROW(getDefaultLanguage, "()I"),
    TOVELD_ROW(getCrawlerStats, "()Lcom/toveld/server/CrawlerStats;"),
    TOVELD_ROW(getLastCrawledTime, "()Ljava/util/Date;"),
    TOVELD_ROW(getName, "()Ljava/lang/String;"),
    TOVELD_ROW(getNextScheduledTime, "()Ljava/util/Date;"),
    TOVELD_ROW(getOptimizeAfterCrawl, "()Z"),
    TOVELD_ROW(getScheduledTimes, "()[Lcom/toveld/server/ScheduleInfo;"),
    TOVELD_ROW(getStatus, "()I"),
    TOVELD_ROW(getType, "()I"),
    TOVELD_ROW(pause, "()V"),
    TOVELD_ROW(removeAllCrawledDocuments, "()V"),
    TOVELD_ROW(removeAllSchedules, "()V"),
    TOVELD_ROW(removeCrawlSchedule, "(I)Z"),
    TOVELD_ROW(resume, "()V"),
    TOVELD_ROW(setDefaultCharacterEncoding, "(I)V"),
    TOVELD_ROW(setDefaultLanguage, "(I)V"),
    TOVELD_ROW(setOptimizeAfterCrawl, "(Z)V"),
    TOVELD_ROW(start, "(Z)V"),
    TOVELD_ROW(stop, "()V"),
    TOVELD_ROW(getDeleteOnMissingSource, "()Z"),
    TOVELD_ROW(setDeleteOnMissingSource, "(Z)V"),
    TOVELD_ROW(getRootURL, "()Ljava/lang/String;"),
    TOVELD_ROW(getURLFilters, "()[Ljava/lang/String;"),
    TOVELD_ROW(getDisallowURLsToCGI, "()Z"),
    TOVELD_ROW(getDisallowURLsWithQuery, "()Z"),
    TOVELD_ROW(getDisallowFrontPageDirs, "()Z"),
    TOVELD_ROW(getFilterLotusDominoLinks, "()Z"),
    TOVELD_ROW(getAgentName, "()Ljava/lang/String;"),
    TOVELD_ROW(getMaxSimultaneousConnections, "()I"),
    TOVELD_ROW(getNumberOfRetries, "()I"),
    TOVELD_ROW(getHTTPConnectionTimeout, "()I"),
    TOVELD_ROW(getSleepTimeBetweenRequests, "()I"),
    TOVELD_ROW(getIgnoreRobotsTxt, "()Z"),
    TOVELD_ROW(getIgnoreDocumentDirectives, "()Z"),
    TOVELD_ROW(getIndexSSL, "()Z"),
    TOVELD_ROW(getProxyName, "()Ljava/lang/String;"),
    TOVELD_ROW(getProxyUserName, "()Ljava/lang/String;"),
    TOVELD_ROW(getProxyPassword, "()Ljava/lang/String;"),
    TOVELD_ROW(getMaxHopsFromRoot, "()I"),
    TOVELD_ROW(getManuallyDeleteOldDocuments, "()Z"),
    TOVELD_ROW(setRootURL, "(Ljava/lang/String;)V"),
    TOVELD_ROW(setURLFilters, "([Ljava/lang/String;)V"),
    TOVELD_ROW(setDisallowURLsToCGI, "(Z)V"),
    TOVELD_ROW(setDisallowURLsWithQuery, "(Z)V"),
    TOVELD_ROW(setDisallowFrontPageDirs, "(Z)V"),
    TOVELD_ROW(setFilterLotusDominoLinks, "(Z)V"),
    TOVELD_ROW(setAgentName, "(Ljava/lang/String;)V"),
    TOVELD_ROW(setMaxSimultaneousConnections, "(I)V"),
    TOVELD_ROW(setNumberOfRetries, "(I)V"),
    TOVELD_ROW(setHTTPConnectionTimeout, "(I)V"),
    TOVELD_ROW(setSleepTimeBetweenRequests, "(I)V"),
    TOVELD_ROW(setIgnoreRobotsTxt, "(Z)V"),
    TOVELD_ROW(setIgnoreDocumentDirectives, "(Z)V"),
    TOVELD_ROW(setIndexSSL, "(Z)V"),
    TOVELD_ROW(setProxyName, "(Ljava/lang/String;)V"),
    TOVELD_ROW(setProxyUserName, "(Ljava/lang/String;)V"),
    TOVELD_ROW(setProxyPassword, "(Ljava/lang/String;)V"),
    TOVELD_ROW(setMaxHopsFromRoot, "(I)V"),
    TOVELD_ROW(setManuallyDeleteOldDocuments, "(Z)V"),
    TOVELD_ROW(getPathToDB, "()Ljava/lang/String;"),
};

#undef TOVELD_ROW

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const JNINativeMethod> HttpCrawlerNativeTable() { return kHttpCrawlerNatives; }

void RegisterHttpCrawlerNatives(JNIEnv* env) {
  // A missing class ends only this registration. Returning here also keeps an unfilled class
  // reference away from RegisterNatives.
  if (!TryCacheJavaCrawlerClass(env, g_httpCrawlerClass, "com/toveld/server/HttpCrawlerImpl")) return;
  const jint bound = env->RegisterNatives(g_httpCrawlerClass.type, kHttpCrawlerNatives,
                                          static_cast<jint>(std::size(kHttpCrawlerNatives)));
  // Prints and clears the exception left by a failed binding, so that later registrations do not
  // start with one pending.
  if (bound != 0) env->ExceptionDescribe();
}

}  // namespace Toveld
