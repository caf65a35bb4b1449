// JavaException: the check for a Java exception left pending by a call into
// Java. Every call into Java is followed by one, since the next JNI call
// with an exception pending is undefined.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

#include "runtime/Format.h"
#include "runtime/Log.h"

namespace Toveld {

// What the pending exception says, on one line: its class and, when it has
// one, its message (Throwable.toString; line breaks and tabs become
// spaces). Clears the exception. Empty when none is pending.
std::string TakeJavaExceptionText(JNIEnv* env);

// False when no exception is pending. Otherwise writes one line to the
// general log, `format`'s text followed by ": " and the exception's text,
// then clears the exception, and gives true.
template <typename... Args>
bool LogJavaException(JNIEnv* env, std::string_view format, const Args&... args) {
  if (!env->ExceptionCheck()) return false;
  const std::string cause = TakeJavaExceptionText(env);
  OutputToGeneralLog("%s: %s", Format(format, args...), cause);
  return true;
}

}  // namespace Toveld
