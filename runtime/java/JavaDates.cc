/*
 * Carries times over JNI with the Date constructor and getter ids kept in g_javaCoreClasses.
 */
#include "runtime/java/JavaDates.h"

#include "runtime/java/JavaCoreClasses.h"

namespace Toveld {

jobject TimeToJavaDate(JNIEnv* env, int32_t time) {
  return env->NewObject(g_javaCoreClasses.date, g_javaCoreClasses.dateInit,
                        static_cast<jlong>(TimeToJavaMilliseconds(time)));
}

bool SetJavaDateField(JNIEnv* env, jobject record, jfieldID field, int32_t time) {
  jobject date = TimeToJavaDate(env, time);
  if (date == nullptr) return false;
  env->SetObjectField(record, field, date);
  // The record's field now keeps the Date alive, so filling many records in one native call does
  // not pile up local references.
  env->DeleteLocalRef(date);
  return true;
}

int32_t JavaDateToTime(JNIEnv* env, jobject date) {
  if (date == nullptr) return 0;
  return JavaMillisecondsToTime(env->CallLongMethod(date, g_javaCoreClasses.dateGetTime));
}

}  // namespace Toveld
