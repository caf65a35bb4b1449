/*
 * Brings up the shared test VM, binds the server natives to it once, and wraps the JNI steps that
 * tests repeat. A test gets its environment from ServerClassesEnv first and passes it to the other
 * helpers. After a Java call, TakeJavaException must run before the next one, as a pending
 * exception blocks most JNI functions.
 */
#include "tests/java/support/ServerClasses.h"

#include "runtime/Utf8.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionManagerNatives.h"
#include "server/java/CollectionNatives.h"
#include "server/java/DatabaseCrawlerNatives.h"
#include "server/java/DirCrawlerNatives.h"
#include "server/java/HttpCrawlerNatives.h"
#include "server/java/JavaCrawlerNatives.h"
#include "server/java/ServerNatives.h"
#include "tests/java/support/TestJavaVM.h"

namespace Toveld {

JNIEnv* ServerClassesEnv() {
  // A static local is initialized once even when threads race. Its environment belongs to the
  // thread that came first, so it serves only as a sign of success, and each call asks GetEnv for
  // its own thread's.
  static JNIEnv* const registered = [] {
    JNIEnv* env = nullptr;
    StartTestJavaVM()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2);
    RegisterCollectionManagerNatives(env);
    RegisterCollectionNatives(env);
    RegisterDirCrawlerNatives(env);
    RegisterJavaCrawlerNatives(env);
    RegisterDatabaseCrawlerNatives(env);
    RegisterHttpCrawlerNatives(env);
    RegisterServerNatives(env);
    return env;
  }();
  JNIEnv* env = nullptr;
  StartTestJavaVM()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2);
  return registered == nullptr ? nullptr : env;
}

jobject NewJavaObject(JNIEnv* env, const char* className) {
  jclass type = env->FindClass(className);
  jobject object = env->NewObject(type, env->GetMethodID(type, "<init>", "()V"));
  env->DeleteLocalRef(type);
  return object;
}

jmethodID MethodOf(JNIEnv* env, jobject object, const char* name, const char* signature) {
  jclass type = env->GetObjectClass(object);
  jmethodID method = env->GetMethodID(type, name, signature);
  // The method ID stays valid without this reference, because the object keeps its class loaded.
  env->DeleteLocalRef(type);
  return method;
}

std::optional<std::string> TakeJavaException(JNIEnv* env) {
  jthrowable error = env->ExceptionOccurred();
  if (error == nullptr) return std::nullopt;
  // Cleared before getName and getMessage are called; the local reference still holds the
  // exception.
  env->ExceptionClear();
  jclass type = env->GetObjectClass(error);
  jclass classClass = env->FindClass("java/lang/Class");
  auto name = static_cast<jstring>(
      env->CallObjectMethod(type, env->GetMethodID(classClass, "getName", "()Ljava/lang/String;")));
  jclass throwable = env->FindClass("java/lang/Throwable");
  auto message = static_cast<jstring>(
      env->CallObjectMethod(error, env->GetMethodID(throwable, "getMessage", "()Ljava/lang/String;")));
  // A null message leaves nothing after the separator: "java.lang.IllegalStateException: ".
  std::string text = ToUtf8String(JStringToWString(env, name)) + ": " + ToUtf8String(JStringToWString(env, message));
  env->DeleteLocalRef(message);
  env->DeleteLocalRef(throwable);
  env->DeleteLocalRef(name);
  env->DeleteLocalRef(classClass);
  env->DeleteLocalRef(type);
  env->DeleteLocalRef(error);
  return text;
}

WString TextOf(JNIEnv* env, jobject text) { return JStringToWString(env, static_cast<jstring>(text)); }

}  // namespace Toveld
