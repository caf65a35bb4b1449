// ThrowJavaException: a server failure handed to the Java caller as a Java
// exception, thrown when the native returns.
#pragma once

#include <jni.h>

#include "runtime/Text.h"

namespace Toveld {

// The exception every server error becomes in Java.
inline constexpr const char* kServerExceptionClass = "com/toveld/server/ServerException";

// Makes an object of `className` (slash form) with its
// "<init>(Ljava/lang/String;)V" from `message` and throws it; gives the
// result of Throw. Raises JNIException("Failed to get a class") when the
// class cannot be found; returns -1 (with the VM's exception pending) when
// the constructor, the message string or the object cannot be had.
jint ThrowJavaException(JNIEnv* env, const char* className, WStringView message);

// As ThrowJavaException, with an 8-bit (modified UTF-8) message thrown
// through ThrowNew.
jint ThrowNewJavaException(JNIEnv* env, const char* className, const char* message);

}  // namespace Toveld
