/*
 * Makes an object of an extension's class through the static Java method getObjectFromClass, and
 * hands back a global reference only if the object is an instance of the expected base.
 */
#include "runtime/java/JavaExtensionObject.h"

#include "runtime/Format.h"
#include "runtime/java/JavaException.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {

jobject NewJavaExtensionObject(JNIEnv* env, const JavaExtensionApi& api, const WString& jarPath,
                               const WString& className, jclass base, const char* baseName, std::string& whyNot) {
  jstring jarText = WStringToJString(env, jarPath);
  jstring classText = WStringToJString(env, className);
  jobject made = nullptr;
  if (jarText != nullptr && classText != nullptr) {
    made = env->CallStaticObjectMethod(api.toveldClass, api.getObjectFromClass, jarText, classText);
  }
  jobject global = nullptr;
  // Tested first, because IsInstanceOf may not be called with an exception pending.
  if (env->ExceptionCheck()) {
    whyNot = TakeJavaExceptionText(env);
  } else if (made == nullptr) {
    whyNot = "no object was made";
  } else if (!env->IsInstanceOf(made, base)) {
    // Calling the base's methods on an object of another class would be
    // undefined.
    whyNot = Format("%ls is not a %s", className, baseName);
  } else {
    // The local reference is deleted below; this one outlives the native call and is the caller's
    // to delete.
    global = env->NewGlobalRef(made);
  }
  for (jobject local : {made, static_cast<jobject>(classText), static_cast<jobject>(jarText)}) {
    if (local != nullptr) env->DeleteLocalRef(local);
  }
  return global;
}

}  // namespace Toveld
