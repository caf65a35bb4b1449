// CollectionNatives: com.toveld.server.CollectionImpl, the Java wrapper of
// one collection. A wrapper owns a peer cell (JavaPeer.h) with a counted
// reference to the collection from the native that made it
// (NewJavaCollection) until its `release`; then its "peer" is 0, a second
// release does nothing, and every other native throws ServerException
// (code 69) without reaching any collection.
//
// Every native runs its body under GuardNative (JavaNativeGuard.h): a
// ServerRuntimeError reaches Java as a ServerException with its message and
// the native returns 0, false or null.
#pragma once

#include <jni.h>

#include <span>

#include "collections/interfaces/Collection.h"
#include "runtime/Ref.h"
#include "runtime/java/JavaNativeGuard.h"

namespace Toveld {

// A new wrapper with a cell of its own holding `collection`; null when the
// VM cannot make it (its exception pending; the reference is dropped).
jobject NewJavaCollection(JNIEnv* env, Ref<Collection> collection);

// The collection of `wrapper`, as a reference of the caller's own; raises
// 69 after the wrapper's release.
Ref<Collection> CollectionOfWrapper(JNIEnv* env, jobject wrapper);

// `body(collection)` for the collection of `wrapper`, guarded as the
// natives are; `empty` after a failure. The collection stays referenced
// until the body returns.
template <typename Result, typename Body>
Result WithCollection(JNIEnv* env, jobject wrapper, const char* native, Result empty, Body&& body) noexcept {
  return GuardNative(env, native, empty, [&] { return body(*CollectionOfWrapper(env, wrapper)); });
}
template <typename Body>
void WithCollection(JNIEnv* env, jobject wrapper, const char* native, Body&& body) noexcept {
  GuardNative(env, native, [&] { body(*CollectionOfWrapper(env, wrapper)); });
}

// The registration table of CollectionImpl, in its order.
std::span<const JNINativeMethod> CollectionNativeTable();

// Caches CollectionImpl, the java.lang and java.util classes every server
// class's natives use (JavaCoreClasses.h) and the record classes of the
// collection's lists and searches, and binds the table; any failure ends
// the process (exit code 1) with a line in the general log.
void RegisterCollectionNatives(JNIEnv* env);

}  // namespace Toveld
