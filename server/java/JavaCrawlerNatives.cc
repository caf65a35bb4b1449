/*
 * Connects the Java methods of JavaCrawlerImpl to an IJavaCrawler and converts its parameters in
 * both directions. Going out, the crawler's list becomes an array of Java records; coming in, two
 * parallel arrays become name and value pairs. Registration caches two classes, the wrapper and
 * the parameter record, and binds the table only when both are complete. The natives use these
 * caches without checking them again, so registration comes first.
 */
#include "server/java/JavaCrawlerNatives.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "crawlers/interfaces/IJavaCrawler.h"
#include "crawlers/interfaces/JavaCrawlerParameterInfo.h"
#include "runtime/Log.h"
#include "runtime/java/JavaCoreClasses.h"
#include "server/java/CrawlerNatives.h"
#include "server/java/CrawlerRecords.h"
#include "server/java/JavaRecordArrays.h"

namespace Toveld {

namespace {

// FindClass wants slashes between the package parts, not the dots used in the log lines.
constexpr char kParameterInfoClass[] = "com/toveld/server/JavaCrawlerParameterInfo";

// Filled at registration and emptied again if the parameter record class cannot be cached.
JavaCrawlerClass g_javaCrawlerClass;

// JavaCrawlerParameterInfo and its members.
struct ParameterInfoClass {
  // A global reference, which keeps the class loaded and with it the method and field IDs below
  // valid.
  jclass javaClass = nullptr;
  jmethodID init = nullptr;
  jfieldID name = nullptr;
  jfieldID value = nullptr;
  jfieldID type = nullptr;
  jfieldID displayName = nullptr;
} g_parameterInfoClass;

// Caches JavaCrawlerParameterInfo; false (logged, the exception cleared)
// when it or a member is missing.
bool CacheParameterInfoClass(JNIEnv* env) {
  jclass local = env->FindClass(kParameterInfoClass);
  if (local == nullptr) {
    // A failed FindClass leaves an exception pending, which must be cleared before the server
    // makes further JNI calls.
    env->ExceptionClear();
    OutputToGeneralLog("Can't find com.toveld.server.JavaCrawlerParameterInfo; the Java crawler natives are not bound");
    return false;
  }
  // Collected in a local copy and published only when complete, so the shared structure never
  // holds a half-filled set.
  ParameterInfoClass found;
  // Each lookup runs only if the one before succeeded, because a failed one leaves an exception
  // pending and further lookups are not allowed then. A failure leaves all later members null, so
  // testing the last one covers them all: if "value" is missing, "type" and "displayName" are
  // never looked up and displayName stays null.
  found.init = env->GetMethodID(local, "<init>", "()V");
  if (found.init != nullptr) found.name = env->GetFieldID(local, "name", "Ljava/lang/String;");
  if (found.name != nullptr) found.value = env->GetFieldID(local, "value", "Ljava/lang/String;");
  if (found.value != nullptr) found.type = env->GetFieldID(local, "type", "I");
  if (found.type != nullptr) found.displayName = env->GetFieldID(local, "displayName", "Ljava/lang/String;");
  if (found.displayName == nullptr) {
    env->ExceptionClear();
    env->DeleteLocalRef(local);
    OutputToGeneralLog(
        "Can't find a member of com.toveld.server.JavaCrawlerParameterInfo; the Java crawler natives are not bound");
    return false;
  }
  // The local reference ends with the current native frame, so a global one is needed for later
  // calls.
  found.javaClass = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  g_parameterInfoClass = found;
  return true;
}

// The crawler's parameters as a JavaCrawlerParameterInfo[] (empty, not
// null, for none); null when the VM cannot make it.
jobjectArray ParameterInfoOf(JNIEnv* env, IJavaCrawler& crawler) {
  // The crawler fills a local list first, so the array's size and the records come from the same
  // snapshot.
  std::vector<JavaCrawlerParameterInfo> parameters;
  crawler.GetParameterInfo(parameters);
  const ParameterInfoClass& c = g_parameterInfoClass;
  return NewRecordArray(env, c.javaClass, c.init, parameters.size(), [&](jobject record, size_t i) {
    const JavaCrawlerParameterInfo& parameter = parameters[i];
    // Setting an int creates no Java object and so needs no success check, unlike the strings
    // below.
    env->SetIntField(record, c.type, parameter.type);
    // The chain stops at the first string that cannot be made, so no further one is created with
    // an exception pending. The false result makes NewRecordArray give up and return null.
    return SetStringField(env, record, c.name, parameter.name) &&
           SetStringField(env, record, c.value, parameter.value) &&
           SetStringField(env, record, c.displayName, parameter.displayName);
  });
}

// The element `i` of `array` as a wide string; empty for null. Raises 81
// when it is not a String.
WString StringElement(JNIEnv* env, jobjectArray array, jsize i) {
  jobject element = env->GetObjectArrayElement(array, i);
  if (element == nullptr) return WString();
  // The values arrive as an Object[], so an element may be, say, an Integer, and casting it to
  // jstring unchecked would be invalid.
  if (!env->IsInstanceOf(element, g_javaCoreClasses.string)) {
    env->DeleteLocalRef(element);
    // The error carries the zero-based position: values {"a", an Integer} raise it with 1. The
    // local reference is dropped first because the throw skips the release below.
    throw ServerRuntimeError(kErrorParameterValueNotString, static_cast<int>(i));
  }
  WString text = JStringToWString(env, static_cast<jstring>(element));
  env->DeleteLocalRef(element);
  return text;
}

// Hands the crawler the (name, value) pairs of the two arrays, up to the
// shorter one's length. Raises 43 for a null array.
void SetParameterValues(JNIEnv* env, IJavaCrawler& crawler, jobjectArray names, jobjectArray values) {
  // Checked before the lengths are read, since GetArrayLength must not be given null.
  if (names == nullptr || values == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"setParameterValues");
  // With three names and two values the count is 2, and the third name is ignored.
  const jsize count = std::min(env->GetArrayLength(names), env->GetArrayLength(values));
  std::vector<IJavaCrawler::ParameterValue> pairs;
  pairs.reserve(static_cast<size_t>(count));
  for (jsize i = 0; i < count; ++i) {
    WString name = StringElement(env, names, i);
    pairs.emplace_back(std::move(name), StringElement(env, values, i));
  }
  // Called once, after the whole list is converted, so an element refused on the way leaves the
  // crawler's parameters untouched. Two empty arrays still reach the crawler, as an empty list.
  crawler.SetParameterValues(pairs);
}

}  // namespace

jobject NewJavaJavaCrawler(JNIEnv* env, Ref<ICrawler> crawler) {
  return NewJavaCrawlerWrapper(env, g_javaCrawlerClass, std::move(crawler));
}

extern "C" {

TOVELD_COMMON_CRAWLER_NATIVES(JavaCrawlerImpl, g_javaCrawlerClass, IJavaCrawler, kJavaCrawlStatistics)

TOVELD_CRAWLER_GETTER(JavaCrawlerImpl, g_javaCrawlerClass, IJavaCrawler, jobjectArray, getParameterInfo,
                      ParameterInfoOf(env, crawler))
TOVELD_CRAWLER_ACTION(JavaCrawlerImpl, g_javaCrawlerClass, IJavaCrawler, reinitializeCrawler,
                      crawler.ReinitializeCrawler())

JNIEXPORT void JNICALL Java_com_toveld_server_JavaCrawlerImpl_setParameterValues(JNIEnv* env, jobject self,
                                                                                jobjectArray names,
                                                                                jobjectArray values) {
  // Written out by hand because the setter macro carries a single argument and this native has
  // two. The conversion runs inside the callback, so the errors it raises pass through
  // WithCrawler.
  WithCrawler<IJavaCrawler>(env, self, g_javaCrawlerClass, "JavaCrawlerImpl.setParameterValues",
                            [&](IJavaCrawler& crawler) { SetParameterValues(env, crawler, names, values); });
}

}  // extern "C"

namespace {

#define TOVELD_ROW(name, signature) TOVELD_CRAWLER_NATIVE_ROW(JavaCrawlerImpl, name, signature)

// The 24 rows are the 21 common ones plus getParameterInfo, setParameterValues and
// reinitializeCrawler. setParameterValues takes a String[] and an Object[], which is why
// StringElement checks the type of each element.
const JNINativeMethod kJavaCrawlerNatives[] = {
    TOVELD_ROW(addCrawlSchedule, "(IIII)I"),
    TOVELD_ROW(getDefaultCharacterEncoding, "()I"),
    TOVELD_ROW(getDefaultLanguage, "()I"),
    TOVELD_ROW(getParameterInfo, "()[Lcom/toveld/server/JavaCrawlerParameterInfo;"),
    TOVELD_ROW(getLastCrawledTime, "()Ljava/util/Date;"),
    TOVELD_ROW(getName, "()Ljava/lang/String;"),
    TOVELD_ROW(getNextScheduledTime, "()Ljava/util/Date;"),
    TOVELD_ROW(getOptimizeAfterCrawl, "()Z"),
    TOVELD_ROW(setParameterValues, "([Ljava/lang/String;[Ljava/lang/Object;)V"),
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
    TOVELD_ROW(getCrawlerStats, "()Lcom/toveld/server/CrawlerStats;"),
    TOVELD_ROW(reinitializeCrawler, "()V"),
};

#undef TOVELD_ROW

}  // namespace

std::span<const JNINativeMethod> JavaCrawlerNativeTable() { return kJavaCrawlerNatives; }

void RegisterJavaCrawlerNatives(JNIEnv* env) {
  if (!TryCacheJavaCrawlerClass(env, g_javaCrawlerClass, "com/toveld/server/JavaCrawlerImpl")) return;
  if (!CacheParameterInfoClass(env)) {
    // Without its records the class stays unusable as a whole.
    env->DeleteGlobalRef(g_javaCrawlerClass.type);
    // Cleared along with the deleted global reference, so nothing can later use a class handle
    // that is no longer valid.
    g_javaCrawlerClass = JavaCrawlerClass{};
    return;
  }
  const jint bound = env->RegisterNatives(g_javaCrawlerClass.type, kJavaCrawlerNatives,
                                          static_cast<jint>(std::size(kJavaCrawlerNatives)));
  // Prints and clears the exception of a failed binding, leaving the thread fit for further JNI
  // calls.
  if (bound != 0) env->ExceptionDescribe();
}

}  // namespace Toveld
