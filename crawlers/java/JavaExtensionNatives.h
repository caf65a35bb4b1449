// JavaExtensionNatives: the 34 natives of the Java extension classes
// com.toveld.Toveld (4), CustomCrawler (17), DocumentBase (7) and Document
// (6), in their registration order, and their installation for the
// extension API's set-up (runtime/java/JavaExtensionApi.h). Each native is
// also exported under its JNI name.
//
// Every native runs inside the natives' guard: a server error reaches the
// Java caller as a com.toveld.server.ServerException. A null byte array,
// Date or DocumentBase argument is refused that way (43). The CustomCrawler
// natives refuse (79) once the object's crawler is gone; the six counters
// then do nothing. The parse natives answer null, never throwing, for a
// parse that gives no document.
#pragma once

#include <jni.h>

#include <span>

namespace Toveld {

std::span<const JNINativeMethod> ToveldNativeTable();
std::span<const JNINativeMethod> CustomCrawlerNativeTable();
std::span<const JNINativeMethod> DocumentBaseNativeTable();
std::span<const JNINativeMethod> DocumentNativeTable();

// Installs the four tables for the set-up; any number of calls.
void InstallJavaExtensionNatives();

}  // namespace Toveld
