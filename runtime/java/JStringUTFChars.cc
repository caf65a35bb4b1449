/*
 * Holds the bytes GetStringUTFChars gives for a Java string and releases them in the destructor;
 * text needed longer has to be copied out with ToString.
 */
#include "runtime/java/JStringUTFChars.h"

namespace Toveld {

JStringUTFChars::JStringUTFChars(JNIEnv* env, jstring text) : env_(env), text_(text) {
  if (text_ != nullptr) bytes_ = env_->GetStringUTFChars(text_, nullptr);
}

JStringUTFChars::~JStringUTFChars() {
  if (!held_) return;
  held_ = false;
  if (text_ != nullptr && bytes_ != nullptr) env_->ReleaseStringUTFChars(text_, bytes_);
  bytes_ = nullptr;
}

std::string JStringUTFChars::ToString() const { return bytes_ == nullptr ? std::string() : std::string(bytes_); }

}  // namespace Toveld
