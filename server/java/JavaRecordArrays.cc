/*
 * Stores server text in Java record fields and string arrays, dropping each local reference once
 * the record or array holds the string. Failure is reported by the return value, with the VM's
 * exception left pending.
 */
#include "server/java/JavaRecordArrays.h"

#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {

namespace {

// Both field setters end here, so a string that could not be made leaves the field untouched.
bool SetAndDrop(JNIEnv* env, jobject record, jfieldID field, jstring value) {
  if (value == nullptr) return false;
  env->SetObjectField(record, field, value);
  env->DeleteLocalRef(value);
  return true;
}

}  // namespace

bool SetStringField(JNIEnv* env, jobject record, jfieldID field, WStringView text) {
  return SetAndDrop(env, record, field, WStringToJString(env, text));
}

bool SetUTFStringField(JNIEnv* env, jobject record, jfieldID field, const char* text) {
  return SetAndDrop(env, record, field, env->NewStringUTF(text));
}

jobjectArray NewStringArray(JNIEnv* env, const std::vector<WString>& texts) {
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), g_javaCoreClasses.string, nullptr);
  if (array == nullptr) return nullptr;
  for (size_t i = 0; i < texts.size(); ++i) {
    jstring text = WStringToJString(env, texts[i]);
    // The partly filled array is abandoned; its local reference goes when the native returns.
    if (text == nullptr) return nullptr;
    env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
    env->DeleteLocalRef(text);
  }
  return array;
}

}  // namespace Toveld
