// JavaCalls: calls of Java methods by name for the tests of the natives,
// each taking the exception the call left pending into `thrown`.
//
//   JavaCalls java(env);
//   jint status = java.Int(crawler, "getStatus", "()I");
//   EXPECT_FALSE(java.thrown);
#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/Text.h"
#include "tests/java/support/ServerClasses.h"

namespace Toveld::Testing {

class JavaCalls {
 public:
  explicit JavaCalls(JNIEnv* env) : env_(env) {}

  template <typename... Args>
  jobject Object(jobject target, const char* name, const char* signature, Args... args) {
    jobject value = env_->CallObjectMethod(target, MethodOf(env_, target, name, signature), args...);
    thrown = TakeJavaException(env_);
    return value;
  }
  template <typename... Args>
  jint Int(jobject target, const char* name, const char* signature, Args... args) {
    const jint value = env_->CallIntMethod(target, MethodOf(env_, target, name, signature), args...);
    thrown = TakeJavaException(env_);
    return value;
  }
  template <typename... Args>
  bool Bool(jobject target, const char* name, const char* signature, Args... args) {
    const jboolean value = env_->CallBooleanMethod(target, MethodOf(env_, target, name, signature), args...);
    thrown = TakeJavaException(env_);
    return value != 0;
  }
  template <typename... Args>
  void Void(jobject target, const char* name, const char* signature, Args... args) {
    env_->CallVoidMethod(target, MethodOf(env_, target, name, signature), args...);
    thrown = TakeJavaException(env_);
  }
  // The text a String getter gives; nullopt for null.
  std::optional<WString> Text(jobject target, const char* name) {
    jobject text = Object(target, name, "()Ljava/lang/String;");
    if (text == nullptr) return std::nullopt;
    return TextOf(env_, text);
  }
  // The milliseconds of the Date a getter gives; nullopt for null.
  std::optional<jlong> Milliseconds(jobject target, const char* name) {
    jobject date = Object(target, name, "()Ljava/util/Date;");
    if (date == nullptr) return std::nullopt;
    return DateMilliseconds(date);
  }
  jlong DateMilliseconds(jobject date) { return env_->CallLongMethod(date, MethodOf(env_, date, "getTime", "()J")); }
  // A Java string of `text`; null for nullopt.
  jstring String(const std::optional<WString>& text);
  // The fields of a record.
  jint IntField(jobject record, const char* name);
  bool BooleanField(jobject record, const char* name);
  std::optional<WString> StringField(jobject record, const char* name);
  // The units of each element of a String[].
  std::vector<WString> Strings(jobject array);

  // "com.toveld.server.ServerException: <message>".
  static std::string ServerException(const WString& message);

  // The exception the last call left pending, as TakeJavaException gives it.
  std::optional<std::string> thrown;

 private:
  JNIEnv* env_;
};

}  // namespace Toveld::Testing
