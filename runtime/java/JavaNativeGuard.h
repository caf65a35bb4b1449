// JavaNativeGuard: the frame around every native's body, so that no
// exception of the server's own crosses into the VM. A ServerRuntimeError
// becomes a thrown com.toveld.server.ServerException with its message (one
// that the system caused, ServerRuntimeError::systemError, is also written
// to the general log with the native's name);
// anything else is logged at level 1 with the native's name and becomes a
// ServerException "An unknown error has occured". The native then returns
// its empty result (0, false, null). When the exception class itself
// cannot be found, nothing is thrown. The body runs inside a JavaNativeCall,
// so once the server has begun to stop it does not run at all.
#pragma once

#include <jni.h>

#include <utility>

#include "runtime/ServerRuntimeError.h"
#include "runtime/Text.h"
#include "runtime/java/JavaNativeGate.h"

namespace Toveld {

// Throws the ServerException for the failure being handled (called inside
// a catch block only).
void ThrowCurrentFailureToJava(JNIEnv* env, const char* native) noexcept;

// `body()`, or `empty` after a failure.
template <typename Result, typename Body>
Result GuardNative(JNIEnv* env, const char* native, Result empty, Body&& body) noexcept {
  try {
    const JavaNativeCall call;
    return std::forward<Body>(body)();
  } catch (...) {
    ThrowCurrentFailureToJava(env, native);
    return empty;
  }
}

template <typename Body>
void GuardNative(JNIEnv* env, const char* native, Body&& body) noexcept {
  try {
    const JavaNativeCall call;
    std::forward<Body>(body)();
  } catch (...) {
    ThrowCurrentFailureToJava(env, native);
  }
}

}  // namespace Toveld
