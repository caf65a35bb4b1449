// JavaStrings: text across the JNI boundary. Java strings and the server's
// wide strings are both UTF-16, so the units pass unchanged (unpaired
// surrogates and NULs included).
#pragma once

#include <jni.h>

#include "runtime/Text.h"

namespace Toveld {

// A new local reference to a Java string with the units of `text`; null
// when the VM cannot make it (an OutOfMemoryError is then pending).
jstring WStringToJString(JNIEnv* env, WStringView text);

// The units of `text`; empty for a null reference.
WString JStringToWString(JNIEnv* env, jstring text);

}  // namespace Toveld
