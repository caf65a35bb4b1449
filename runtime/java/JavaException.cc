/*
 * Turns the pending Java exception into one line of text by calling its toString, and clears a
 * second exception raised on the way.
 */
#include "runtime/java/JavaException.h"

#include "runtime/Utf8.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {

std::string TakeJavaExceptionText(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  if (thrown == nullptr) return {};
  // FindClass and the calls after it may not run with an exception pending; the reference in
  // thrown keeps the object usable.
  env->ExceptionClear();
  std::string text;
  jclass throwable = env->FindClass("java/lang/Throwable");
  jmethodID toString = throwable == nullptr ? nullptr : env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
  auto described = toString == nullptr ? nullptr : static_cast<jstring>(env->CallObjectMethod(thrown, toString));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
  } else if (described != nullptr) {
    for (char c : ToUtf8String(JStringToWString(env, described))) {
      const bool blank = c == '\n' || c == '\r' || c == '\t';
      if (!blank) {
        text += c;
      } else if (!text.empty() && text.back() != ' ') {
        // A run of breaks becomes one space and a leading run none, so a, newline, tab, b gives "a
        // b".
        text += ' ';
      }
    }
  }
  if (text.empty()) text = "an exception that does not describe itself";
  for (jobject local : {static_cast<jobject>(described), static_cast<jobject>(throwable),
                        static_cast<jobject>(thrown)}) {
    if (local != nullptr) env->DeleteLocalRef(local);
  }
  return text;
}

}  // namespace Toveld
