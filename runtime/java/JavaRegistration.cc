/*
 * Looks up classes, fields and methods through JNI and binds native tables, ending the process at
 * the first step that fails. Each failed check goes to AbortJavaRegistration, which does not
 * return, so callers can use what they get without a null check.
 */
#include "runtime/java/JavaRegistration.h"

#include <cstdlib>
#include <string>

#include "runtime/Log.h"

namespace Toveld {

void AbortJavaRegistration(JNIEnv* env, std::string_view line) {
  // ExceptionDescribe prints the Java error and clears it; the check keeps this quiet for failures
  // that left nothing pending.
  if (env->ExceptionCheck()) env->ExceptionDescribe();
  OutputToGeneralLog("%s", std::string(line));
  std::exit(1);
}

jclass FindClassOrAbort(JNIEnv* env, const char* name, std::string_view missingLine) {
  jclass type = env->FindClass(name);
  if (type == nullptr) AbortJavaRegistration(env, missingLine);
  return type;
}

// A local class reference dies when its native frame returns. The global one stays valid on any
// thread and keeps the class loaded, which field and method IDs taken from it depend on. Failing
// to make it aborts with the same line as a missing class.
jclass FindGlobalClassOrAbort(JNIEnv* env, const char* name, std::string_view missingLine) {
  jclass local = FindClassOrAbort(env, name, missingLine);
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (global == nullptr) AbortJavaRegistration(env, missingLine);
  return global;
}

// Takes over the local reference `object`: the caller must not use it afterwards. A `what` of "a
// string array" gives the line "Can't make a string array. Aborted."
jclass GlobalClassOfOrAbort(JNIEnv* env, jobject object, const char* what) {
  const std::string line = std::string("Can't make ") + what + ". Aborted.";
  if (object == nullptr) AbortJavaRegistration(env, line);
  jclass local = env->GetObjectClass(object);
  env->DeleteLocalRef(object);
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (global == nullptr) AbortJavaRegistration(env, line);
  return global;
}

namespace {

std::string MissingMemberLine(const char* className, const char* name, const char* signature) {
  return std::string("Can't find ") + className + "." + name + " " + signature + ". Aborted.";
}

}  // namespace

// GetFieldID finds instance fields only, so a static field of the same name and signature counts
// as missing; MethodOrAbort treats static methods alike.
jfieldID FieldOrAbort(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature) {
  jfieldID field = env->GetFieldID(type, name, signature);
  if (field == nullptr) AbortJavaRegistration(env, MissingMemberLine(className, name, signature));
  return field;
}

jmethodID MethodOrAbort(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature) {
  jmethodID method = env->GetMethodID(type, name, signature);
  if (method == nullptr) AbortJavaRegistration(env, MissingMemberLine(className, name, signature));
  return method;
}

void RegisterNativesOrAbort(JNIEnv* env, jclass type, std::span<const JNINativeMethod> table,
                            std::string_view failureLine) {
  // A table entry without a matching native method in the class makes this fail with a Java error
  // pending, which the abort then prints.
  if (env->RegisterNatives(type, table.data(), static_cast<jint>(table.size())) != JNI_OK) {
    AbortJavaRegistration(env, failureLine);
  }
}

}  // namespace Toveld
