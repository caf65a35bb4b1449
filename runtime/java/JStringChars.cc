/*
 * Holds a Java string's UTF-16 units from construction to destruction, releasing them only if they
 * were obtained.
 */
#include "runtime/java/JStringChars.h"

namespace Toveld {

JStringChars::JStringChars(JNIEnv* env, jstring text) : env_(env), text_(text) {
  if (text_ != nullptr) chars_ = env_->GetStringChars(text_, nullptr);
}

JStringChars::~JStringChars() {
  if (!held_) return;
  held_ = false;
  if (text_ != nullptr && chars_ != nullptr) env_->ReleaseStringChars(text_, chars_);
  chars_ = nullptr;
}

void JStringToWString(const JStringChars& chars, WString& target) {
  if (chars.chars() == nullptr) return;
  const jsize length = chars.env()->GetStringLength(chars.text());
  if (length == 0) return;
  // Copies the units, so target stays valid after the holder has released them.
  target.assign(reinterpret_cast<const WChar*>(chars.chars()), static_cast<size_t>(length));
}

}  // namespace Toveld
