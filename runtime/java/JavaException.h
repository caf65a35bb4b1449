// JavaException: the check for a Java exception left pending by a call into
// Java. Every call into Java is followed by one, since the next JNI call
// with an exception pending is undefined.
#pragma once

#include <jni.h>

#include <string_view>

#include "runtime/Log.h"

namespace Toveld {

// False when no exception is pending. Otherwise writes one line with
// `format` at `level` through the thread's log sink, then clears the
// exception, and gives true.
template <typename... Args>
bool ClearJavaException(JNIEnv* env, int level, std::string_view format, const Args&... args) {
  if (!env->ExceptionCheck()) return false;
  OutputToLog(level, format, args...);
  env->ExceptionClear();
  return true;
}

}  // namespace Toveld
