// NarrowJavaStrings: the 8-bit settings of a crawler (root URL, agent and
// proxy names, filter rules) as Java strings and back. A Java client's
// text is stored as its modified UTF-8 bytes, unchanged, so whatever Java
// set comes back as it was. Text set otherwise (a ".crawler" file, a COM
// client) may be standard UTF-8, with 4-byte sequences, or not UTF-8 at
// all, which the VM would misread: such text is decoded here, an invalid
// byte as U+FFFD.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>
#include <vector>

namespace Toveld {

// True when `bytes` is well-formed modified UTF-8: no 0 byte, no 4-byte
// sequence, no overlong form but the 2-byte 0.
bool IsModifiedUtf8(std::string_view bytes);

// A new Java string of `text`; null when the VM cannot make it.
jstring NarrowToJString(JNIEnv* env, const std::string& text);

// The modified UTF-8 bytes of `text`; empty for null.
std::string JStringToNarrow(JNIEnv* env, jstring text);

// A new String[] with one element per string of `texts`, in order; null
// when the VM cannot make the array or an element (its exception pending).
jobjectArray StringVectorToJStringArray(JNIEnv* env, const std::vector<std::string>& texts);

}  // namespace Toveld
