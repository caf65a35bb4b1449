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
#include "runtime/java/JavaStrings.h"
#include "runtime/java/JavaThreadScope.h"
#include "runtime/java/JavaVirtualMachine.h"

namespace Toveld {

JavaSearchFilter::JavaSearchFilter(int32_t filterId, const WString& jar, const WString& className)
    : filterId_(filterId) {
  const WString jarPath = ServerDirectories::Instance().GetFiltersDir() + jar;
  std::string whyNot = "no Java VM runs";
  if (JavaVM* vm = g_javaVM.load()) {
    JavaThreadScope thread(vm);
    JNIEnv* env = thread.env();
    const JavaExtensionApi* api = env == nullptr ? nullptr : InitJavaExtensionApi();
    whyNot = env == nullptr ? "the thread cannot be attached to the Java VM"
                            : "the Java extension classes cannot be used";
    if (api != nullptr) {
      api_ = api;
      object_ = NewJavaExtensionObject(env, *api, jarPath, className, api->searchFilterClass,
                                       "com.toveld.SearchFilter", whyNot);
    }
  }
  if (object_ == nullptr) {
    const std::string line = Format("Can't create object %ls in jar %ls: %s", className, jarPath, whyNot);
    OutputToGeneralLog("%s", line);
    throw ServerRuntimeError(kErrorSearchFilterUnavailable, filterId, UTF8ToWide(line));
  }
}

JavaSearchFilter::~JavaSearchFilter() {
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  JavaThreadScope thread(vm);
  if (JNIEnv* env = thread.env()) env->DeleteGlobalRef(object_);
}

void JavaSearchFilter::SetQueryContext(int32_t context) {
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) {
    contextFailed_ = true;
    return;
  }
  env->CallVoidMethod(object_, api_->setFilterContext, static_cast<jint>(context));
  contextFailed_ = LogJavaException(env, "SetQueryContext threw an exception for filter id %d", filterId_);
}

bool JavaSearchFilter::AllowDocument(int32_t document) {
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr || contextFailed_) return false;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) return false;
  const jboolean allow = env->CallBooleanMethod(object_, api_->allowDocument, static_cast<jint>(document));
  if (LogJavaException(env, "AllowDocument threw an exception for filter id %d", filterId_)) return false;
  return allow != JNI_FALSE;
}

}  // namespace Toveld
