/*
 * Converts between byte strings and Java strings, with a scan of the bytes choosing the path.
 * NarrowToJString hands bytes that IsModifiedUtf8 accepts straight to the VM and decodes the rest
 * first, and StringVectorToJStringArray sends each element through it. JStringToNarrow needs no
 * such check, since it copies the bytes the VM gives.
 */
#include "server/java/NarrowJavaStrings.h"

#include "runtime/Utf8.h"
#include "runtime/java/JStringUTFChars.h"
#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool IsModifiedUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    if (lead >= 0xC0 && lead < 0xE0) {
      // Two bytes: U+0080 to U+07FF, or the VM's form of U+0000.
      if (end - p < 2 || !IsContinuation(p[1])) return false;
      // Leads C0 and C1 can only spell values below U+0080, which fit in one byte: C1 81 would be
      // 0x41, "A". C0 80 alone passes.
      if (lead < 0xC2 && !(lead == 0xC0 && p[1] == 0x80)) return false;
      p += 2;
      continue;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
      // Three bytes: U+0800 to U+FFFF, each surrogate of a pair on its own.
      if (end - p < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2])) return false;
      // After E0, a second byte below A0 gives a value under U+0800, which two bytes can hold.
      if (lead == 0xE0 && p[1] < 0xA0) return false;
      p += 3;
      continue;
    }
    return false;
  }
  return true;
}

jstring NarrowToJString(JNIEnv* env, const std::string& text) {
  // c_str() loses nothing, as the check has refused any 0 byte that would end the text early.
  if (IsModifiedUtf8(text)) return env->NewStringUTF(text.c_str());
  return WStringToJString(env, DecodeUtf8Strict(text));
}

std::string JStringToNarrow(JNIEnv* env, jstring text) { return JStringUTFChars(env, text).ToString(); }

jobjectArray StringVectorToJStringArray(JNIEnv* env, const std::vector<std::string>& texts) {
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), g_javaCoreClasses.string, nullptr);
  if (array == nullptr) return nullptr;
  for (size_t i = 0; i < texts.size(); ++i) {
    jstring text = NarrowToJString(env, texts[i]);
    if (text == nullptr) return nullptr;
    env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
    env->DeleteLocalRef(text);
  }
  return array;
}

}  // namespace Toveld
