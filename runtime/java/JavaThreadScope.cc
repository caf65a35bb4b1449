/*
 * Finds or makes the calling thread's JNI environment and undoes only what it did itself.
 */
#include "runtime/java/JavaThreadScope.h"

namespace Toveld {

JavaThreadScope::JavaThreadScope(JavaVM* vm) : vm_(vm) {
  void* env = nullptr;
  const jint found = vm_->GetEnv(&env, JNI_VERSION_1_2);
  if (found == JNI_OK) {
    env_ = static_cast<JNIEnv*>(env);
  } else if (found == JNI_EDETACHED) {
    // When attaching fails, or GetEnv gives any other answer, env_ stays null.
    JavaVMAttachArgs args{JNI_VERSION_1_2, nullptr, nullptr};
    if (vm_->AttachCurrentThread(&env, &args) == JNI_OK) {
      env_ = static_cast<JNIEnv*>(env);
      attached_ = true;
    }
  }
}

// A scope nested in another finds the thread attached and leaves it so, keeping the outer scope's
// environment usable.
JavaThreadScope::~JavaThreadScope() {
  if (attached_) vm_->DetachCurrentThread();
}

}  // namespace Toveld
