// JStringUTFChars: the modified UTF-8 bytes of a Java string, held for the
// holder's scope (GetStringUTFChars) and given back at its end. A null Java
// string holds nothing.
#pragma once

#include <jni.h>

#include <string>

namespace Toveld {

class JStringUTFChars {
 public:
  JStringUTFChars(JNIEnv* env, jstring text);
  ~JStringUTFChars();
  JStringUTFChars(const JStringUTFChars&) = delete;
  JStringUTFChars& operator=(const JStringUTFChars&) = delete;

  // A copy of the held bytes up to their terminator; empty when nothing is
  // held.
  std::string ToString() const;

 private:
  bool held_ = true;
  JNIEnv* env_;
  jstring text_;
  const char* bytes_ = nullptr;
};

}  // namespace Toveld
