// JStringChars: the UTF-16 characters of a Java string, held for the
// holder's scope (GetStringChars) and given back at its end. A null Java
// string holds nothing.
#pragma once

#include <jni.h>

#include "runtime/Text.h"

namespace Toveld {

class JStringChars {
 public:
  JStringChars(JNIEnv* env, jstring text);
  ~JStringChars();
  JStringChars(const JStringChars&) = delete;
  JStringChars& operator=(const JStringChars&) = delete;

  // Null when nothing is held.
  const jchar* chars() const { return chars_; }
  JNIEnv* env() const { return env_; }
  jstring text() const { return text_; }

 private:
  bool held_ = true;
  JNIEnv* env_;
  jstring text_;
  const jchar* chars_ = nullptr;
};

// When `chars` holds characters of a non-empty string, `target` becomes
// exactly its units (by the string's length, so a U+0000 inside stays);
// otherwise `target` is left as it was.
void JStringToWString(const JStringChars& chars, WString& target);

}  // namespace Toveld
