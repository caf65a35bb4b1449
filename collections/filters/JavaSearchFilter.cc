/*
 * Lets searches call a filter object that lives in the Java VM, through JNI. Both ways of creation
 * go through MakeObject: the public constructor turns a failure into an exception, TryMake into
 * null. Each later call follows one pattern: check whether the stop has left the search behind,
 * load the VM pointer, attach the thread, call Java, check the stop again, then deal with a
 * pending Java exception. The thread scope ends with the method, so no JNIEnv is kept between
 * calls.
 */
#include "collections/filters/JavaSearchFilter.h"

#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaException.h"
#include "runtime/java/JavaExtensionApi.h"
#include "runtime/java/JavaExtensionObject.h"
#include "runtime/java/JavaNativeGate.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/JavaThreadScope.h"
#include "runtime/java/JavaVirtualMachine.h"

namespace Toveld {
namespace {

// Why a filter cannot reach its Java object.
constexpr char kNoVM[] = "no Java VM runs";
constexpr char kNotAttached[] = "the thread cannot be attached to the Java VM";

// When Java comes back: a search the server's stop has left behind ends
// here, with what the filter threw dropped.
void EndIfLeftBehind(JNIEnv* env) {
  try {
    ThrowIfLeftBehindByTheStop();
  } catch (...) {
    // A Java exception left pending would still be set when this thread next uses JNI, where few
    // calls are allowed in that state. The bare rethrow keeps the stop's own error type.
    env->ExceptionClear();
    throw;
  }
}

}  // namespace

jobject JavaSearchFilter::MakeObject(const WString& jar, const WString& className, const JavaExtensionApi*& api,
                                     WString& whyNot) {
  const WString jarPath = ServerDirectories::Instance().GetFiltersDir() + jar;
  // Names the stage reached so far: it starts as the no-VM text and is replaced as each stage
  // passes, so the logged line gives the stage that failed.
  std::string cause = kNoVM;
  jobject object = nullptr;
  api = nullptr;
  if (JavaVM* vm = g_javaVM.load()) {
    JavaThreadScope thread(vm);
    JNIEnv* env = thread.env();
    api = env == nullptr ? nullptr : InitJavaExtensionApi();
    cause = env == nullptr ? kNotAttached : "the Java extension classes cannot be used";
    if (api != nullptr) {
      object = NewJavaExtensionObject(env, *api, jarPath, className, api->searchFilterClass, "com.toveld.SearchFilter",
                                      cause);
    }
  }
  if (object == nullptr) {
    const std::string line = Format("Can't create object %ls in jar %ls: %s", className, jarPath, cause);
    OutputToGeneralLog("%s", line);
    whyNot = UTF8ToWide(line);
  }
  return object;
}

JavaSearchFilter::JavaSearchFilter(int32_t filterId, const WString& jar, const WString& className)
    : filterId_(filterId) {
  WString whyNot;
  object_ = MakeObject(jar, className, api_, whyNot);
  // Throwing here skips the destructor, which is harmless because a null object_ holds no
  // reference to release.
  if (object_ == nullptr) throw ServerRuntimeError(kErrorSearchFilterUnavailable, filterId, whyNot);
}

JavaSearchFilter::JavaSearchFilter(int32_t filterId, const JavaExtensionApi* api, jobject object)
    : filterId_(filterId), api_(api), object_(object) {}

JavaSearchFilter* JavaSearchFilter::TryMake(int32_t filterId, const WString& jar, const WString& className,
                                            WString& whyNot) {
  const JavaExtensionApi* api = nullptr;
  jobject object = MakeObject(jar, className, api, whyNot);
  return object == nullptr ? nullptr : new JavaSearchFilter(filterId, api, object);
}

JavaSearchFilter::~JavaSearchFilter() {
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  JavaThreadScope thread(vm);
  // A global reference may be deleted from any attached thread, not just the one that made it, so
  // the last holder can be any search thread.
  if (JNIEnv* env = thread.env()) env->DeleteGlobalRef(object_);
}

void JavaSearchFilter::SetQueryContext(int32_t context) {
  ThrowIfLeftBehindByTheStop();
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) throw ServerRuntimeError(kErrorSearchFilterUnavailable, filterId_, WidenLatin1(kNoVM));
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) {
    throw ServerRuntimeError(kErrorSearchFilterUnavailable, filterId_, WidenLatin1(kNotAttached));
  }
  env->CallVoidMethod(object_, api_->setFilterContext, static_cast<jint>(context));
  // Must come before the exception check: when the stop has left the search behind, its error wins
  // and the filter's exception is neither logged nor turned into 83.
  EndIfLeftBehind(env);
  if (!env->ExceptionCheck()) return;
  const std::string exception = TakeJavaExceptionText(env);
  OutputToGeneralLog("SetQueryContext threw an exception for filter id %d: %s", filterId_, exception);
  throw ServerRuntimeError(kErrorSearchFilterUnavailable, filterId_, UTF8ToWide("setFilterContext threw " + exception));
}

bool JavaSearchFilter::AllowDocument(int32_t document) {
  ThrowIfLeftBehindByTheStop();
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return false;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) return false;
  const jboolean allow = env->CallBooleanMethod(object_, api_->allowDocument, static_cast<jint>(document));
  EndIfLeftBehind(env);
  // The value returned by CallBooleanMethod means nothing while an exception is pending, so allow
  // is read only after this check.
  if (LogJavaException(env, "AllowDocument threw an exception for filter id %d", filterId_)) return false;
  return allow != JNI_FALSE;
}

}  // namespace Toveld
