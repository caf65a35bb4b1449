// JavaDocumentPeer: a Java document (com.toveld.DocumentBase or its
// subclass com.toveld.Document) and the native document its "peer" holds
// (an IDocument, 0 for none).
//
// The native document belongs to the Java object until a collection
// accepts it; at that moment "peer" becomes 0, so the object's next native
// call starts a new empty document and never reaches the one the index now
// owns and frees. A document the collection refuses stays with the object.
// finalize releases a native document never handed over.
//
// A Java document is used by one thread at a time.
// REQUIRES: the DocumentBase entries of JavaExtensionIds() set.
#pragma once

#include <jni.h>

#include <cstdint>
#include <functional>

#include "index/DocumentInterfaces.h"
#include "runtime/Text.h"

namespace Toveld {

// The native document of `document`, made empty when it has none. Raises
// 43 (`native`) for a null reference.
IDocument& JavaDocumentOf(JNIEnv* env, jobject document, const WChar* native);

// A new com.toveld.Document holding `parsed`; null (and `parsed` released)
// when it cannot be made, null for a null `parsed`.
jobject NewJavaDocument(JNIEnv* env, IDocument* parsed);

// Hands the native document of `document` to `add` (nothing when it has
// none) and clears "peer" when `add` answers 0 (accepted). Raises 43
// (`native`) for a null reference.
void AddJavaDocument(JNIEnv* env, jobject document, const std::function<int32_t(IDocumentBase*)>& add,
                     const WChar* native);

// Releases the native document of `document`, if any, and clears "peer".
void ReleaseJavaDocument(JNIEnv* env, jobject document);

}  // namespace Toveld
