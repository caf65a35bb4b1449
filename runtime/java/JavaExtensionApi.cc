/*
 * Fills one process-wide record with the classes, methods and fields that native code uses, and
 * binds the native tables. InitJavaExtensionApi needs a running VM and installed tables; it takes
 * the lock, attaches the thread and runs SetUp, which uses one SetUpStep per class and stops at
 * the first that fails. A failed run leaves g_ready false and keeps the entries it found in g_api,
 * so the next call looks up only the members still unset.
 */
#include "runtime/java/JavaExtensionApi.h"

#include <atomic>
#include <mutex>
#include <string>

#include "runtime/Log.h"
#include "runtime/java/JavaThreadScope.h"
#include "runtime/java/JavaVirtualMachine.h"

namespace Toveld {
namespace {

JavaExtensionApi g_api;
// Stored with release after g_api is filled and loaded with acquire, so a thread that sees true
// also sees the whole record without taking the lock.
std::atomic<bool> g_ready{false};
std::mutex g_setUpLock;  // serializes the set-ups
std::atomic<const JavaExtensionNatives*> g_natives{nullptr};

// One step of the set-up: the lookups of one class. Each lookup that fails
// clears the pending exception and marks the step failed. An entry is
// looked up only while it is unset, so a later set-up keeps what an earlier
// one found (no global reference made twice, no entry written twice).
class SetUpStep {
 public:
  SetUpStep(JNIEnv* env, const char* className) : env_(env), className_(className) {
    type_ = env_->FindClass(className);
    Check(type_ != nullptr);
  }
  ~SetUpStep() {
    if (type_ != nullptr) env_->DeleteLocalRef(type_);
  }
  SetUpStep(const SetUpStep&) = delete;
  SetUpStep& operator=(const SetUpStep&) = delete;

  bool ok() const { return ok_; }

  void KeepClass(jclass& slot) {
    // type_ is a local reference that ends with the step; the global one keeps the class loaded,
    // and method and field ids are valid only while it is.
    if (ok_ && slot == nullptr) slot = static_cast<jclass>(env_->NewGlobalRef(type_));
    Check(slot != nullptr);
  }
  void Method(jmethodID& slot, const char* name, const char* signature) {
    // The ok_ test also keeps a null type_ from reaching the VM after a failed FindClass.
    if (ok_ && slot == nullptr) slot = env_->GetMethodID(type_, name, signature);
    Check(slot != nullptr);
  }
  void StaticMethod(jmethodID& slot, const char* name, const char* signature) {
    if (ok_ && slot == nullptr) slot = env_->GetStaticMethodID(type_, name, signature);
    Check(slot != nullptr);
  }
  void Field(jfieldID& slot, const char* name, const char* signature) {
    if (ok_ && slot == nullptr) slot = env_->GetFieldID(type_, name, signature);
    Check(slot != nullptr);
  }
  void Register(std::span<const JNINativeMethod> table) {
    // Unlike the lookups, this is not skipped on a retry: a step that runs again binds again, from
    // the tables that set-up was given. An empty table counts as success.
    if (ok_ && !table.empty()) {
      Check(env_->RegisterNatives(type_, table.data(), static_cast<jint>(table.size())) == 0);
    }
  }
  // Writes the step's line when it failed; its result.
  bool Finish() {
    if (!ok_) {
      std::string dotted(className_);
      for (char& c : dotted) {
        if (c == '/') c = '.';
      }
      OutputToGeneralLog("Can't initialize %s", dotted);
    }
    return ok_;
  }

 private:
  void Check(bool found) {
    // Failure is sticky: once ok_ is false, a slot that is already set cannot make the step
    // succeed. Clearing the exception leaves the thread fit for further JNI calls.
    if (found && ok_) return;
    ok_ = false;
    if (env_->ExceptionCheck()) env_->ExceptionClear();
  }

  JNIEnv* env_;
  const char* className_;
  jclass type_ = nullptr;
  bool ok_ = true;
};

// The braces end each step before the next begins, which frees its local class reference.
bool SetUp(JNIEnv* env, const JavaExtensionNatives& natives) {
  JavaExtensionApi& a = g_api;
  {
    SetUpStep s(env, "java/lang/Integer");
    s.KeepClass(a.integerClass);
    s.Method(a.integerInit, "<init>", "(I)V");
    if (!s.Finish()) return false;
  }
  {
    SetUpStep s(env, "java/lang/String");
    s.KeepClass(a.stringClass);
    if (!s.Finish()) return false;
  }
  {
    SetUpStep s(env, "com/toveld/server/JavaCrawlerParameterInfo");
    s.Field(a.parameterName, "name", "Ljava/lang/String;");
    s.Field(a.parameterDisplayName, "displayName", "Ljava/lang/String;");
    s.Field(a.parameterType, "type", "I");
    s.Field(a.parameterValue, "value", "Ljava/lang/String;");
    if (!s.Finish()) return false;
  }
  {
    SetUpStep s(env, "com/toveld/Toveld");
    s.KeepClass(a.toveldClass);
    s.StaticMethod(a.getObjectFromClass, "getObjectFromClass",
                   "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;");
    s.Register(natives.toveld);
    if (!s.Finish()) return false;
  }
  {
    SetUpStep s(env, "com/toveld/CustomCrawler");
    s.KeepClass(a.customCrawlerClass);
    s.Method(a.readCrawlerInfo, "readCrawlerInfo", "(Ljava/lang/String;)V");
    s.Method(a.writeCrawlerInfo, "writeCrawlerInfo", "(Ljava/lang/String;)V");
    s.Method(a.crawl, "crawl", "(Z)V");
    s.Method(a.getAttributes, "getAttributes", "()[Lcom/toveld/server/AttributeInformation;");
    s.Method(a.getParameters, "getParameters", "()[Lcom/toveld/server/JavaCrawlerParameterInfo;");
    s.Method(a.setParameters, "setParameters", "([Ljava/lang/String;[Ljava/lang/String;)V");
    s.Field(a.crawlerPeer, "peer", "J");
    s.Register(natives.customCrawler);
    if (!s.Finish()) return false;
  }
  {
    SetUpStep s(env, "com/toveld/DocumentBase");
    s.KeepClass(a.documentBaseClass);
    s.Field(a.documentPeer, "peer", "J");
    s.Register(natives.documentBase);
    if (!s.Finish()) return false;
  }
  {
    SetUpStep s(env, "com/toveld/Document");
    s.KeepClass(a.documentClass);
    s.Method(a.documentInit, "<init>", "()V");
    s.Register(natives.document);
    if (!s.Finish()) return false;
  }
  SetUpStep s(env, "com/toveld/SearchFilter");
  s.KeepClass(a.searchFilterClass);
  s.Method(a.setFilterContext, "setFilterContext", "(I)V");
  s.Method(a.allowDocument, "allowDocument", "(I)Z");
  return s.Finish();
}

}  // namespace

// After a set-up has succeeded this binds nothing new, since InitJavaExtensionApi then returns
// before it reads g_natives.
void SetJavaExtensionNatives(const JavaExtensionNatives* natives) { g_natives.store(natives); }

// There is no test of g_ready because a native bound by an early step can be called while later
// steps still run.
const JavaExtensionApi& JavaExtensionIds() { return g_api; }

const JavaExtensionApi* InitJavaExtensionApi() {
  if (g_ready.load(std::memory_order_acquire)) return &g_api;
  JavaVM* vm = g_javaVM.load();
  const JavaExtensionNatives* natives = g_natives.load();
  if (vm == nullptr || natives == nullptr) return nullptr;
  std::lock_guard guard(g_setUpLock);
  // Another thread may have finished the set-up while this one waited for the lock.
  if (g_ready.load(std::memory_order_acquire)) return &g_api;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr || !SetUp(env, *natives)) return nullptr;
  g_ready.store(true, std::memory_order_release);
  return &g_api;
}

}  // namespace Toveld
