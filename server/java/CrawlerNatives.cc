/*
 * Connects Java wrapper objects with the native crawlers they stand for. A JavaCrawlerClass is
 * filled once at registration, by a strict function that ends the process on a missing member or
 * by a tolerant one that leaves it empty. NewJavaCrawlerWrapper then stores a crawler reference
 * behind the peer field, and CrawlerOfWrapper reads it back for later native calls. Both must be
 * given the same JavaCrawlerClass, because a field id belongs to one class.
 */
#include "server/java/CrawlerNatives.h"

#include <string>

#include "runtime/Log.h"
#include "runtime/java/JavaPeer.h"
#include "runtime/java/JavaRegistration.h"
#include "runtime/java/ThrowJavaException.h"

namespace Toveld {

namespace {

// "com.toveld.server.X" of "com/toveld/server/X", as the log lines name it.
std::string DottedName(const char* className) {
  std::string dotted(className);
  for (char& c : dotted) {
    if (c == '/') c = '.';
  }
  return dotted;
}

}  // namespace

void CacheJavaCrawlerClass(JNIEnv* env, JavaCrawlerClass& javaClass, const char* className,
                           std::string_view missingLine) {
  // Kept in a variable because the c_str() pointers below must outlive each call.
  const std::string dotted = DottedName(className);
  javaClass.type = FindGlobalClassOrAbort(env, className, missingLine);
  javaClass.peer = FieldOrAbort(env, javaClass.type, dotted.c_str(), "peer", "J");
  javaClass.init = MethodOrAbort(env, javaClass.type, dotted.c_str(), "<init>", "()V");
}

bool TryCacheJavaCrawlerClass(JNIEnv* env, JavaCrawlerClass& javaClass, const char* className) {
  jclass local = env->FindClass(className);
  if (local == nullptr) {
    // A failed FindClass leaves an exception pending, which would surface in the Java caller if it
    // were not cleared.
    env->ExceptionClear();
    OutputToGeneralLog("Can't find %s; its natives are not bound", DottedName(className));
    return false;
  }
  jfieldID peer = env->GetFieldID(local, "peer", "J");
  // GetMethodID must not run with the exception of a failed GetFieldID pending, so it is skipped.
  // A null `init` therefore covers both failures, and `peer` tells which one to log.
  jmethodID init = peer == nullptr ? nullptr : env->GetMethodID(local, "<init>", "()V");
  if (init == nullptr) {
    env->ExceptionClear();
    env->DeleteLocalRef(local);
    OutputToGeneralLog("Can't find %s.%s; its natives are not bound", DottedName(className),
                       peer == nullptr ? "peer" : "<init>");
    return false;
  }
  // The struct is written only after both lookups succeeded, so a null `type` reliably marks an
  // unbound class. The local reference would not survive the return to Java, hence the global one.
  javaClass.type = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  javaClass.peer = peer;
  javaClass.init = init;
  return true;
}

jobject NewJavaCrawlerWrapper(JNIEnv* env, const JavaCrawlerClass& javaClass, Ref<ICrawler> crawler) {
  // Reached for a class that TryCacheJavaCrawlerClass left unset; NewObject must not be given a
  // null class.
  if (javaClass.type == nullptr) {
    ThrowNewJavaException(env, kServerExceptionClass, "The natives of this crawler class are not bound");
    return nullptr;
  }
  jobject wrapper = env->NewObject(javaClass.type, javaClass.init);
  if (wrapper == nullptr) return nullptr;
  // The cell is made only once the wrapper exists, so a failed NewObject leaves no cell behind.
  env->SetLongField(wrapper, javaClass.peer, NewJavaPeer(std::move(crawler)));
  return wrapper;
}

Ref<ICrawler> CrawlerOfWrapper(JNIEnv* env, jobject wrapper, const JavaCrawlerClass& javaClass) {
  Ref<ICrawler> crawler = ReadJavaPeer<ICrawler>(env, wrapper, javaClass.peer);
  if (!crawler) throw ServerRuntimeError(kErrorUnboundJavaCrawler);
  // The client's object of a crawler its collection deleted: as for any
  // crawler the collection does not have.
  if (crawler->IsDeleted()) throw ServerRuntimeError(kErrorNoSuchCrawler, crawler->GetName());
  return crawler;
}

jobjectArray ScheduledTimesOf(JNIEnv* env, ICrawler& crawler) {
  std::vector<CrawlSchedule> schedules;
  crawler.GetScheduledTimes(schedules);
  return NewJavaScheduleInfoArray(env, schedules);
}

}  // namespace Toveld
