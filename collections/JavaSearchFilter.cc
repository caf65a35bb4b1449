/*
 * Bridges document filtering to a Java object through JNI. The constructor obtains the object
 * through MakeObject and keeps it; SetQueryContext and AllowDocument then call it, and the
 * destructor gives the reference back. Those three load the VM pointer afresh and make no Java
 * call when it or object_ is null. contextFailed_ carries the outcome of setting the context over
 * to later AllowDocument calls.
 */
#include "collections/JavaSearchFilter.h"

#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/java/JavaException.h"
#include "runtime/java/JavaExtensionApi.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/JavaThreadScope.h"
#include "runtime/java/JavaVirtualMachine.h"

namespace Toveld {

JavaSearchFilter::JavaSearchFilter(int32_t filterId, const WString& jar, const WString& className)
    : filterId_(filterId) {
  const WString jarPath = ServerDirectories::Instance().GetFiltersDir() + jar;
  if (JavaVM* vm = g_javaVM.load()) {
    JavaThreadScope thread(vm);
    if (JNIEnv* env = thread.env()) object_ = MakeObject(env, jarPath, className);
  }
  // No VM, no env and a null from MakeObject all end here, so one message covers them.
  if (object_ == nullptr) OutputToLog(1, "Can't create object %ls in jar %ls", className, jarPath);
}

jobject JavaSearchFilter::MakeObject(JNIEnv* env, const WString& jarPath, const WString& className) {
  const JavaExtensionApi* found = InitJavaExtensionApi();
  if (found == nullptr) return nullptr;
  const JavaExtensionApi& api = *found;
  // Set before an object can exist, so a non-null object_ implies a non-null api_; the calling
  // methods test only object_.
  api_ = &api;
  jstring jarText = WStringToJString(env, jarPath);
  jstring classText = WStringToJString(env, className);
  jobject local = nullptr;
  if (jarText != nullptr && classText != nullptr) {
    local = env->CallStaticObjectMethod(api.toveldClass, api.getObjectFromClass, jarText, classText);
  }
  // getObjectFromClass answers failures with null; anything it still
  // throws (an Error) counts as null too.
  const bool threw = env->ExceptionCheck();
  // JNI forbids IsInstanceOf and NewGlobalRef while an exception is pending.
  if (threw) env->ExceptionClear();
  jobject global = nullptr;
  // Calling the filter methods on an object of another class would be
  // undefined, so such an object counts as none.
  if (!threw && local != nullptr && env->IsInstanceOf(local, api.searchFilterClass)) {
    // A local reference is bound to this thread and ends with its attachment; the global one can
    // be used from other threads.
    global = env->NewGlobalRef(local);
  }
  if (local != nullptr) env->DeleteLocalRef(local);
  if (classText != nullptr) env->DeleteLocalRef(classText);
  if (jarText != nullptr) env->DeleteLocalRef(jarText);
  return global;
}

JavaSearchFilter::~JavaSearchFilter() {
  JavaVM* vm = g_javaVM.load();
  if (object_ == nullptr || vm == nullptr) return;
  JavaThreadScope thread(vm);
  if (JNIEnv* env = thread.env()) env->DeleteGlobalRef(object_);
}

void JavaSearchFilter::SetQueryContext(int32_t context) {
  JavaVM* vm = g_javaVM.load();
  if (object_ == nullptr || vm == nullptr) return;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) {
    contextFailed_ = true;
    return;
  }
  env->CallVoidMethod(object_, api_->setFilterContext, static_cast<jint>(context));
  // Assigned on success too: if context 1 throws and context 2 then returns normally,
  // AllowDocument asks the Java object again.
  contextFailed_ = ClearJavaException(env, 1, "SetQueryContext threw an exception for filter id %d", filterId_);
}

bool JavaSearchFilter::AllowDocument(int32_t document) {
  JavaVM* vm = g_javaVM.load();
  if (object_ == nullptr || vm == nullptr || contextFailed_) return false;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) return false;
  const jboolean allow = env->CallBooleanMethod(object_, api_->allowDocument, static_cast<jint>(document));
  // Tested before `allow` is used, since the value returned by a call that threw means nothing.
  if (ClearJavaException(env, 1, "AllowDocument threw an exception for filter id %d", filterId_)) return false;
  return allow != JNI_FALSE;
}

}  // namespace Toveld
