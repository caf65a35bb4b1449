#include "server/java/CrawlerNatives.h"

#include <string>

#include "runtime/java/JavaPeer.h"
#include "runtime/java/JavaRegistration.h"

namespace Toveld {

void CacheJavaCrawlerClass(JNIEnv* env, JavaCrawlerClass& javaClass, const char* className,
                           std::string_view missingLine) {
  std::string dotted(className);
  for (char& c : dotted) {
    if (c == '/') c = '.';
  }
  javaClass.type = FindGlobalClassOrAbort(env, className, missingLine);
  javaClass.peer = FieldOrAbort(env, javaClass.type, dotted.c_str(), "peer", "J");
  javaClass.init = MethodOrAbort(env, javaClass.type, dotted.c_str(), "<init>", "()V");
}

jobject NewJavaCrawlerWrapper(JNIEnv* env, const JavaCrawlerClass& javaClass, Ref<ICrawler> crawler) {
  jobject wrapper = env->NewObject(javaClass.type, javaClass.init);
  if (wrapper == nullptr) return nullptr;
  env->SetLongField(wrapper, javaClass.peer, NewJavaPeer(std::move(crawler)));
  return wrapper;
}

Ref<ICrawler> CrawlerOfWrapper(JNIEnv* env, jobject wrapper, const JavaCrawlerClass& javaClass) {
  Ref<ICrawler> crawler = ReadJavaPeer<ICrawler>(env, wrapper, javaClass.peer);
  if (!crawler) throw ServerRuntimeError(kErrorUnboundJavaCrawler);
  return crawler;
}

jobjectArray ScheduledTimesOf(JNIEnv* env, ICrawler& crawler) {
  std::vector<CrawlSchedule> schedules;
  crawler.GetScheduledTimes(schedules);
  return NewJavaScheduleInfoArray(env, schedules);
}

}  // namespace Toveld
