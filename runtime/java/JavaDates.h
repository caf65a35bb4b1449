// JavaDates: times across the JNI boundary. The server counts signed 32-bit
// seconds since 1970-01-01 00:00 UTC; a java.util.Date counts 64-bit
// milliseconds. Seconds widen with their sign and gain three zeros; the
// milliseconds of a Date are divided by 1000 toward zero and the low 32
// bits are the time (-1500 ms is -1 s).
//
// REQUIRES for the two JNI functions: g_javaCoreClasses filled.
#pragma once

#include <jni.h>

#include <cstdint>

namespace Toveld {

constexpr int64_t TimeToJavaMilliseconds(int32_t time) { return int64_t{time} * 1000; }
constexpr int32_t JavaMillisecondsToTime(int64_t milliseconds) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(milliseconds / 1000)));
}

// A new local reference to a Date of `time`; null when the VM cannot make
// it (its exception is then pending).
jobject TimeToJavaDate(JNIEnv* env, int32_t time);

// Sets the Date field `field` of `record` to `time`; false when the Date
// cannot be made (its exception is then pending).
bool SetJavaDateField(JNIEnv* env, jobject record, jfieldID field, int32_t time);

// The time of `date`; 0 for a null reference.
int32_t JavaDateToTime(JNIEnv* env, jobject date);

}  // namespace Toveld
