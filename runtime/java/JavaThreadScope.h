// JavaThreadScope: the calling thread's JNI environment for the length of a
// scope.
//
// A thread that is already attached to the VM keeps its attachment; one
// that is not is attached (JNI 1.2) for the scope and detached again when
// the scope ends. A scope belongs to the thread that made it.
#pragma once

#include <jni.h>

namespace Toveld {

class JavaThreadScope {
 public:
  // REQUIRES: vm not null.
  explicit JavaThreadScope(JavaVM* vm);
  ~JavaThreadScope();
  JavaThreadScope(const JavaThreadScope&) = delete;
  JavaThreadScope& operator=(const JavaThreadScope&) = delete;

  // The thread's environment; null when the thread could not be attached.
  JNIEnv* env() const { return env_; }

 private:
  JavaVM* vm_;
  JNIEnv* env_ = nullptr;
  bool attached_ = false;  // this scope attached the thread
};

}  // namespace Toveld
