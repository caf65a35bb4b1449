// ServerClasses: the test VM with the natives of the Java server classes
// bound as the server binds them, and small helpers to call Java methods
// through JNI and take the exception a call left pending.
#pragma once

#include <jni.h>

#include <optional>
#include <string>

#include "runtime/Text.h"

namespace Toveld {

// The calling thread's environment in the test VM, the registrations done
// once per process in the server's order.
JNIEnv* ServerClassesEnv();

// A new object of `className` (slash form) made with its "()V".
jobject NewJavaObject(JNIEnv* env, const char* className);

// The method `name` `signature` of the object's class.
jmethodID MethodOf(JNIEnv* env, jobject object, const char* name, const char* signature);

// The pending Java exception as "<class name>: <message>", cleared; none
// when nothing is pending.
std::optional<std::string> TakeJavaException(JNIEnv* env);

// The units of a Java string (empty for null).
WString TextOf(JNIEnv* env, jobject text);

}  // namespace Toveld
