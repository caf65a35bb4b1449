#include "runtime/java/JavaExtensionApi.h"

#include <mutex>

#include "runtime/Log.h"

namespace Toveld {
namespace {

// A global reference to the class `name` ("a/b/C"); null, with any pending
// exception cleared, when it cannot be found.
jclass FindGlobalClass(JNIEnv* env, const char* name) {
  jclass local = env->FindClass(name);
  if (local == nullptr) {
    env->ExceptionClear();
    return nullptr;
  }
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

// Null, with any pending exception cleared, when the method is missing.
jmethodID FindMethod(JNIEnv* env, jclass owner, const char* name, const char* signature, bool isStatic) {
  jmethodID id = isStatic ? env->GetStaticMethodID(owner, name, signature) : env->GetMethodID(owner, name, signature);
  if (id == nullptr) env->ExceptionClear();
  return id;
}

void BindToveld(JNIEnv* env, JavaExtensionApi& api) {
  api.toveldClass = FindGlobalClass(env, "com/toveld/Toveld");
  if (api.toveldClass != nullptr) {
    api.getObjectFromClass = FindMethod(env, api.toveldClass, "getObjectFromClass",
                                        "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;", true);
  }
  if (api.getObjectFromClass == nullptr) OutputToGeneralLog("Can't initialize com.toveld.Toveld");
}

void BindSearchFilter(JNIEnv* env, JavaExtensionApi& api) {
  api.searchFilterClass = FindGlobalClass(env, "com/toveld/SearchFilter");
  if (api.searchFilterClass != nullptr) {
    api.setFilterContext = FindMethod(env, api.searchFilterClass, "setFilterContext", "(I)V", false);
    api.allowDocument = FindMethod(env, api.searchFilterClass, "allowDocument", "(I)Z", false);
  }
  if (api.setFilterContext == nullptr || api.allowDocument == nullptr) {
    OutputToGeneralLog("Can't initialize com.toveld.SearchFilter");
  }
}

}  // namespace

const JavaExtensionApi& InitJavaExtensionApi(JNIEnv* env) {
  static JavaExtensionApi api;
  static std::once_flag once;
  std::call_once(once, [env] {
    BindToveld(env, api);
    BindSearchFilter(env, api);
  });
  return api;
}

}  // namespace Toveld
