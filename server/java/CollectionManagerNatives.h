// CollectionManagerNatives: com.toveld.server.CollectionManagerImpl, the
// Java face of the collection manager (CollectionManager::Instance). Each
// native is one manager operation; those that hand out a collection wrap it
// in a new CollectionImpl object with a cell of its own
// (CollectionNatives.h).
#pragma once

#include <jni.h>

#include <span>

namespace Toveld {

// The registration table of CollectionManagerImpl, in its order.
std::span<const JNINativeMethod> CollectionManagerNativeTable();

// Caches com.toveld.server.CollectionInfo and binds the table; any failure
// ends the process (exit code 1) with a line in the general log.
void RegisterCollectionManagerNatives(JNIEnv* env);

}  // namespace Toveld
