// JavaRegistration: the steps that bind a server class's natives at VM
// start, each checked. A step that fails describes (and so clears) the
// pending Java exception, writes its line to the general log and ends the
// process with exit code 1: a server whose Java classes do not match its
// natives must not start serving Java clients.
//
// Runs on the start-up thread only.
#pragma once

#include <jni.h>

#include <span>
#include <string_view>

namespace Toveld {

// Describes a pending Java exception, logs `line` and exits with 1.
[[noreturn]] void AbortJavaRegistration(JNIEnv* env, std::string_view line);

// The class `name` (slash form) as a local reference; aborts with
// `missingLine` when it cannot be found.
jclass FindClassOrAbort(JNIEnv* env, const char* name, std::string_view missingLine);
// As FindClassOrAbort, as a global reference (the local one is dropped).
jclass FindGlobalClassOrAbort(JNIEnv* env, const char* name, std::string_view missingLine);
// A global reference to the class of `object` (the class of an array made
// for the purpose, for instance); the local object is dropped. Aborts when
// `object` is null.
jclass GlobalClassOfOrAbort(JNIEnv* env, jobject object, const char* what);

// A member of `type` (named `className` in the failure line); aborts with
// "Can't find <className>.<name> <signature>. Aborted." when it is missing.
jfieldID FieldOrAbort(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature);
jmethodID MethodOrAbort(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature);

// Binds `table` to `type`; aborts with `failureLine` when that fails.
void RegisterNativesOrAbort(JNIEnv* env, jclass type, std::span<const JNINativeMethod> table,
                            std::string_view failureLine);

}  // namespace Toveld
