/*
 * Takes the array's elements in the constructor and releases them in the destructor through the
 * same env, so a holder must stay on the thread that made it.
 */
#include "crawlers/java/JavaByteArray.h"

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

JavaByteArray::JavaByteArray(JNIEnv* env, jbyteArray array, const WChar* native) : env_(env), array_(array) {
  if (array == nullptr) throw ServerRuntimeError(kErrorNullArgument, native);
  length_ = env->GetArrayLength(array);
  bytes_ = env->GetByteArrayElements(array, nullptr);
}

JavaByteArray::~JavaByteArray() {
  if (bytes_ != nullptr) env_->ReleaseByteArrayElements(array_, bytes_, JNI_ABORT);
}

}  // namespace Toveld
