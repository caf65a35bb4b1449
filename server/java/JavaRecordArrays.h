// JavaRecordArrays: Java arrays built from server lists for the natives.
// Every builder gives null at once when the VM cannot make an array, an
// object or a string; the VM's exception is then pending for the caller.
#pragma once

#include <jni.h>

#include <cstddef>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

// An array of `count` objects of `type`, each made with `init` ("()V") and
// filled by `fill(object, index)`, which gives false when something it
// made could not be had. Local references go as soon as they are stored.
template <typename Fill>
jobjectArray NewRecordArray(JNIEnv* env, jclass type, jmethodID init, size_t count, Fill&& fill) {
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(count), type, nullptr);
  if (array == nullptr) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    jobject record = env->NewObject(type, init);
    if (record == nullptr || !fill(record, i)) return nullptr;
    env->SetObjectArrayElement(array, static_cast<jsize>(i), record);
    env->DeleteLocalRef(record);
  }
  return array;
}

// Sets the String field `field` of `record` to `text`; false when the
// string cannot be made.
bool SetStringField(JNIEnv* env, jobject record, jfieldID field, WStringView text);
// As SetStringField, from 8-bit modified UTF-8 text.
bool SetUTFStringField(JNIEnv* env, jobject record, jfieldID field, const char* text);

// A String[] of `texts`.
jobjectArray NewStringArray(JNIEnv* env, const std::vector<WString>& texts);

}  // namespace Toveld
