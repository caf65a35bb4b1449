// JavaByteArray: the bytes of a Java byte array, held for the holder's
// scope and given back without copying them back. Raises 43 (`native`) for
// a null array; holds nothing when the VM cannot give the bytes.
#pragma once

#include <jni.h>

#include "runtime/Text.h"

namespace Toveld {

class JavaByteArray {
 public:
  JavaByteArray(JNIEnv* env, jbyteArray array, const WChar* native);
  ~JavaByteArray();
  JavaByteArray(const JavaByteArray&) = delete;
  JavaByteArray& operator=(const JavaByteArray&) = delete;

  // Null when nothing is held.
  const char* data() const { return reinterpret_cast<const char*>(bytes_); }
  int32_t length() const { return length_; }

 private:
  JNIEnv* env_;
  jbyteArray array_;
  jbyte* bytes_ = nullptr;
  int32_t length_ = 0;
};

}  // namespace Toveld
