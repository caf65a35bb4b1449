// ServerNatives: the natives of com.toveld.server.ServerImpl, through which
// Java clients ask the server which languages, character encodings,
// crawler types, MIME types and search filters it knows, and make it
// reload its crawler types, parsers and search filters. Each works on a
// process-wide table or registry; they hold no peer.
#pragma once

#include <jni.h>

#include <span>

namespace Toveld {

// The registration table of ServerImpl, in its order.
std::span<const JNINativeMethod> ServerNativeTable();

// Caches the four data classes of com.toveld.server.Server and binds the
// table; any failure ends the process (exit code 1) with a line in the
// general log. REQUIRES: RegisterCollectionNatives has run (the String
// class).
void RegisterServerNatives(JNIEnv* env);

}  // namespace Toveld
