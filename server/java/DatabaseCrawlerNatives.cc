/*
 * Defines and registers the natives of the Java database crawler class. The macros generate an
 * exported function per setting, and each generated function goes through WithCrawler to get the
 * wrapper's crawler as an IDatabaseCrawler before it reads or changes anything. The table then
 * lists the functions with their Java signatures, and RegisterDatabaseCrawlerNatives binds them
 * after caching the classes they use. A new native needs both a definition and a table row, as
 * well as its declaration in Java.
 */
#include "server/java/DatabaseCrawlerNatives.h"

#include <iterator>
#include <vector>

#include "crawlers/interfaces/IDatabaseCrawler.h"
#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaRegistration.h"
#include "server/java/CrawlerNatives.h"
#include "server/java/CrawlerRecords.h"
#include "server/java/JavaRecordArrays.h"

namespace Toveld {

namespace {

// The slash form is what the class lookup takes; registration spells the dotted form separately
// for its messages.
constexpr char kTestResultsClass[] = "com/toveld/server/DatabaseCrawlerTestResults";

// Shared by the generated natives, which read the peer field through it, and by
// NewJavaDatabaseCrawler, which writes that field.
JavaCrawlerClass g_databaseCrawlerClass;

// `columns` is a String[] with the column names and `data` a String[][] with one inner array per
// row.
struct TestResultsClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID columns = nullptr;
  jfieldID data = nullptr;
} g_testResultsClass;

// A DatabaseCrawlerTestResults of one test run of the crawler's query.
jobject TestResultsOf(JNIEnv* env, IDatabaseCrawler& crawler) {
  // Made before the query runs, so a VM that cannot create the record does not cost a run. If
  // GetTestResults throws, the guard around the native handles it and the VM frees the local
  // references on return.
  jobject results = env->NewObject(g_testResultsClass.type, g_testResultsClass.init);
  if (results == nullptr) return nullptr;
  std::vector<WString> columns;
  std::vector<std::vector<WString>> rows;
  crawler.GetTestResults(columns, rows);
  jobjectArray names = NewStringArray(env, columns);
  if (names == nullptr) return nullptr;
  env->SetObjectField(results, g_testResultsClass.columns, names);
  // The record's field now keeps the array reachable, so the local reference can go.
  env->DeleteLocalRef(names);
  // The element class is String[], which makes this a String[][]. Its elements are null until the
  // loop fills them, and with no rows it stays an array of length 0.
  jobjectArray data = env->NewObjectArray(static_cast<jsize>(rows.size()), g_javaCoreClasses.stringArray, nullptr);
  if (data == nullptr) return nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Each row gets an array of its own length; nothing here requires it to equal the number of
    // columns.
    jobjectArray row = NewStringArray(env, rows[i]);
    if (row == nullptr) return nullptr;
    env->SetObjectArrayElement(data, static_cast<jsize>(i), row);
    // Without this, a result of 1000 rows would hold 1000 local references until the native
    // returns, while JNI guarantees room for only 16 by default.
    env->DeleteLocalRef(row);
  }
  // Set last, so the record never carries a partly filled table.
  env->SetObjectField(results, g_testResultsClass.data, data);
  env->DeleteLocalRef(data);
  return results;
}

}  // namespace

// The reference is moved on, so the caller's count passes to the new wrapper. It needs the class
// cached by RegisterDatabaseCrawlerNatives; before that a ServerException is thrown.
jobject NewJavaDatabaseCrawler(JNIEnv* env, Ref<ICrawler> crawler) {
  return NewJavaCrawlerWrapper(env, g_databaseCrawlerClass, std::move(crawler));
}

// Fixes the class, the cached ids and the interface for the getters below. `expression` may name
// `env` and `crawler`, which the generated function supplies.
#define TOVELD_DATABASE_GETTER(JavaType, name, expression) \
  TOVELD_CRAWLER_GETTER(DatabaseCrawlerImpl, g_databaseCrawlerClass, IDatabaseCrawler, JavaType, name, expression)
// `statement` may also name `value`, the Java argument. A jboolean is compared with 0 where this
// is used, to give a C++ bool.
#define TOVELD_DATABASE_SETTER(JavaType, name, statement)                                                         \
  TOVELD_CRAWLER_ACTION_WITH(DatabaseCrawlerImpl, g_databaseCrawlerClass, IDatabaseCrawler, JavaType, name, \
                             statement)
// Builds names by pasting: Sql gives the natives getSql and setSql, which call GetSql and SetSql
// of the crawler. It fits only a setting whose Java and C++ names agree in this way.
#define TOVELD_DATABASE_TEXT(Setting)                                                         \
  TOVELD_DATABASE_GETTER(jstring, get##Setting, WStringToJString(env, crawler.Get##Setting())) \
  TOVELD_DATABASE_SETTER(jstring, set##Setting, crawler.Set##Setting(JStringToWString(env, value)))

extern "C" {

// The layout has to describe the order in which this interface's GetCrawlStats fills its array,
// since getCrawlerStats combines the two.
TOVELD_COMMON_CRAWLER_NATIVES(DatabaseCrawlerImpl, g_databaseCrawlerClass, IDatabaseCrawler,
                              kDatabaseCrawlStatistics)
TOVELD_DELETE_ON_MISSING_SOURCE_NATIVES(DatabaseCrawlerImpl, g_databaseCrawlerClass)

TOVELD_DATABASE_TEXT(UserName)
TOVELD_DATABASE_TEXT(ConnectionString)
TOVELD_DATABASE_TEXT(Sql)
TOVELD_DATABASE_TEXT(RootDirectory)
// The stored password stays in the server.
TOVELD_DATABASE_GETTER(jstring, getPassword, WStringToJString(env, WString()))
TOVELD_DATABASE_SETTER(jstring, setPassword, crawler.SetPassword(JStringToWString(env, value)))
TOVELD_DATABASE_GETTER(jboolean, getDeleteBeforeCrawl, crawler.GetDeleteBeforeCrawl())
TOVELD_DATABASE_SETTER(jboolean, setDeleteBeforeCrawl, crawler.SetDeleteBeforeCrawl(value != 0))
TOVELD_DATABASE_GETTER(jint, getBodyType, crawler.GetBodyType())
TOVELD_DATABASE_SETTER(jint, setBodyType, crawler.SetBodyType(value))
TOVELD_DATABASE_GETTER(jobject, getTestResults, TestResultsOf(env, crawler))

}  // extern "C"

#undef TOVELD_DATABASE_TEXT
#undef TOVELD_DATABASE_SETTER
#undef TOVELD_DATABASE_GETTER

namespace {

// A row takes the address of the generated function, so a name without a definition does not
// compile.
#define TOVELD_ROW(name, signature) TOVELD_CRAWLER_NATIVE_ROW(DatabaseCrawlerImpl, name, signature)

// The compiler cannot check the signatures, because each function is stored as a void pointer.
// "(IIII)I" stands for four ints giving an int, "(Z)V" for a boolean giving nothing; each must
// agree with both the Java declaration and the function's parameters.
const JNINativeMethod kDatabaseCrawlerNatives[] = {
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
    TOVELD_ROW(getUserName, "()Ljava/lang/String;"),
    TOVELD_ROW(setUserName, "(Ljava/lang/String;)V"),
    TOVELD_ROW(getPassword, "()Ljava/lang/String;"),
    TOVELD_ROW(setPassword, "(Ljava/lang/String;)V"),
    TOVELD_ROW(getConnectionString, "()Ljava/lang/String;"),
    TOVELD_ROW(setConnectionString, "(Ljava/lang/String;)V"),
    TOVELD_ROW(getSql, "()Ljava/lang/String;"),
    TOVELD_ROW(setSql, "(Ljava/lang/String;)V"),
    TOVELD_ROW(getDeleteBeforeCrawl, "()Z"),
    TOVELD_ROW(setDeleteBeforeCrawl, "(Z)V"),
    TOVELD_ROW(getRootDirectory, "()Ljava/lang/String;"),
    TOVELD_ROW(setRootDirectory, "(Ljava/lang/String;)V"),
    TOVELD_ROW(getTestResults, "()Lcom/toveld/server/DatabaseCrawlerTestResults;"),
    TOVELD_ROW(getBodyType, "()I"),
    TOVELD_ROW(setBodyType, "(I)V"),
};

#undef TOVELD_ROW

}  // namespace

// The span only views the table, which is static and so outlives any caller.
std::span<const JNINativeMethod> DatabaseCrawlerNativeTable() { return kDatabaseCrawlerNatives; }

// CrawlerStats and ScheduleInfo are not cached here, so getCrawlerStats and getScheduledTimes
// depend on the directory crawler's registration having run. The string array class that
// TestResultsOf takes from g_javaCoreClasses must likewise be set elsewhere first.
void RegisterDatabaseCrawlerNatives(JNIEnv* env) {
  CacheJavaCrawlerClass(env, g_databaseCrawlerClass, "com/toveld/server/DatabaseCrawlerImpl",
                        "Can't find com.toveld.server.DatabaseCrawlerImpl. Aborted.");
  const char* dotted = "com.toveld.server.DatabaseCrawlerTestResults";
  // The record's ids are complete before the natives are bound, because Java may call
  // getTestResults as soon as RegisterNatives returns.
  g_testResultsClass.type = FindGlobalClassOrAbort(env, kTestResultsClass,
                                                   "Can't find com.toveld.server.DatabaseCrawlerTestResults. Aborted.");
  g_testResultsClass.columns = FieldOrAbort(env, g_testResultsClass.type, dotted, "columns", "[Ljava/lang/String;");
  g_testResultsClass.data = FieldOrAbort(env, g_testResultsClass.type, dotted, "data", "[[Ljava/lang/String;");
  g_testResultsClass.init = MethodOrAbort(env, g_testResultsClass.type, dotted, "<init>", "()V");
  // The row count comes from the table itself, so an added row is bound without a change here.
  const jint bound = env->RegisterNatives(g_databaseCrawlerClass.type, kDatabaseCrawlerNatives,
                                          static_cast<jint>(std::size(kDatabaseCrawlerNatives)));
  // RegisterNatives gives 0 on success. On failure the pending exception is printed, which also
  // clears it, and the function returns normally, whereas a missing class or member ends the
  // process.
  if (bound != 0) env->ExceptionDescribe();
}

}  // namespace Toveld
