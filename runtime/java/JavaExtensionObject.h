// JavaExtensionObject: the object of an extension's class (a Java crawler
// type, a Java search filter) made from its jar, as the server makes it:
// com.toveld.Toveld.getObjectFromClass, then a check that the object is of
// the class the server calls it as.
#pragma once

#include <jni.h>

#include <string>

#include "runtime/Text.h"
#include "runtime/java/JavaExtensionApi.h"

namespace Toveld {

// A new global reference to an object of `className` from the jar at
// `jarPath`, an instance of `base` (whose dotted name is `baseName`). Null
// when it cannot be made; `whyNot` then tells why, on one line: the Java
// exception that kept it from being made (its class and message), or that
// the object is no `baseName`. Leaves no exception pending.
jobject NewJavaExtensionObject(JNIEnv* env, const JavaExtensionApi& api, const WString& jarPath,
                               const WString& className, jclass base, const char* baseName, std::string& whyNot);

}  // namespace Toveld
