#include "runtime/java/JavaNativeGuard.h"

#include <exception>

#include "runtime/Log.h"
#include "runtime/java/ThrowJavaException.h"

namespace Toveld {

namespace {

void ThrowServerException(JNIEnv* env, WStringView message) {
  // The server's exception replaces whatever the VM had pending.
  env->ExceptionClear();
  ThrowJavaException(env, kServerExceptionClass, message);
}

}  // namespace

void ThrowCurrentFailureToJava(JNIEnv* env, const char* native) noexcept {
  try {
    try {
      throw;
    } catch (const ServerRuntimeError& error) {
      // A failure the system caused (no descriptor, no space) is the
      // server's trouble, not the client's: its administrator reads it here.
      if (error.systemError != 0) OutputToGeneralLog("%s failed: %ls", native, error.message);
      ThrowServerException(env, error.message);
    } catch (...) {
      OutputToLog(1, "Unknown error in the native %s", native);
      ThrowServerException(env, u"An unknown error has occured");
    }
  } catch (...) {
    // The exception class is missing (or no memory is left to build it):
    // the native returns its empty result with nothing thrown.
  }
}

}  // namespace Toveld
