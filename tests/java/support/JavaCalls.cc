/*
 * Converts between Java values and C++ ones for the tests, looking fields up by name on the
 * record's own class and releasing the temporary references it makes on the way.
 */
#include "tests/java/support/JavaCalls.h"

#include "runtime/Utf8.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld::Testing {

jstring JavaCalls::String(const std::optional<WString>& text) {
  return text ? WStringToJString(env_, *text) : nullptr;
}

// The record's class must have an int field of this name, since the type "I" is part of the
// lookup.
jint JavaCalls::IntField(jobject record, const char* name) {
  jclass type = env_->GetObjectClass(record);
  const jint value = env_->GetIntField(record, env_->GetFieldID(type, name, "I"));
  env_->DeleteLocalRef(type);
  return value;
}

bool JavaCalls::BooleanField(jobject record, const char* name) {
  jclass type = env_->GetObjectClass(record);
  const jboolean value = env_->GetBooleanField(record, env_->GetFieldID(type, name, "Z"));
  env_->DeleteLocalRef(type);
  return value != 0;
}

std::optional<WString> JavaCalls::StringField(jobject record, const char* name) {
  jclass type = env_->GetObjectClass(record);
  jobject text = env_->GetObjectField(record, env_->GetFieldID(type, name, "Ljava/lang/String;"));
  env_->DeleteLocalRef(type);
  // Null is told apart here because TextOf would turn it into an empty text.
  if (text == nullptr) return std::nullopt;
  const WString units = TextOf(env_, text);
  env_->DeleteLocalRef(text);
  return units;
}

std::vector<WString> JavaCalls::Strings(jobject array) {
  std::vector<WString> texts;
  const auto strings = static_cast<jobjectArray>(array);
  for (jsize i = 0; i < env_->GetArrayLength(strings); ++i) {
    jobject text = env_->GetObjectArrayElement(strings, i);
    texts.push_back(TextOf(env_, text));
    env_->DeleteLocalRef(text);
  }
  return texts;
}

// Has the form TakeJavaException gives, so a test can compare it directly with `thrown`.
std::string JavaCalls::ServerException(const WString& message) {
  return "com.toveld.server.ServerException: " + ToUtf8String(message);
}

}  // namespace Toveld::Testing
