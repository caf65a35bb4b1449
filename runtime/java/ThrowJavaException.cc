/*
 * Builds a Java exception and marks it pending; the C++ code runs on after Throw, and Java sees
 * the exception once the native returns.
 */
#include "runtime/java/ThrowJavaException.h"

#include "runtime/java/JNIException.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {

jint ThrowJavaException(JNIEnv* env, const char* className, WStringView message) {
  jclass type = env->FindClass(className);
  if (type == nullptr) {
    // The failed lookup left its own Java error pending; clearing it leaves the C++ exception as
    // the sole report.
    env->ExceptionClear();
    throw JNIException("Failed to get a class");
  }
  // Stays -1 unless Throw is reached. Each step is skipped once an earlier one gave null, because
  // JNI calls such as NewObject must not run with an exception pending.
  jint result = -1;
  jmethodID init = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
  jstring text = init == nullptr ? nullptr : WStringToJString(env, message);
  if (text != nullptr) {
    auto error = static_cast<jthrowable>(env->NewObject(type, init, text));
    if (error != nullptr) {
      result = env->Throw(error);
      env->DeleteLocalRef(error);
    }
    env->DeleteLocalRef(text);
  }
  env->DeleteLocalRef(type);
  return result;
}

jint ThrowNewJavaException(JNIEnv* env, const char* className, const char* message) {
  jclass type = env->FindClass(className);
  if (type == nullptr) {
    env->ExceptionClear();
    throw JNIException("Failed to get a class");
  }
  const jint result = env->ThrowNew(type, message);
  env->DeleteLocalRef(type);
  return result;
}

}  // namespace Toveld
