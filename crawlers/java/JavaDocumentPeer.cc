/*
 * Ties a native document to a Java object by keeping its address in the object's long field.
 * JavaDocumentOf fills that field on demand and NewJavaDocument with a parse result;
 * AddJavaDocument and ReleaseJavaDocument empty it. A nonzero field means the Java object owns the
 * document, so field and ownership have to change together.
 */
#include "crawlers/java/JavaDocumentPeer.h"

#include <cstdint>

#include "collections/documents/Document.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JNIException.h"
#include "runtime/java/JavaExtensionApi.h"

namespace Toveld {
namespace {

jfieldID PeerField() {
  // JNI does not check field ids, so a null one must be stopped before GetLongField or
  // SetLongField uses it.
  const jfieldID peer = JavaExtensionIds().documentPeer;
  if (peer == nullptr) throw JNIException("The Java document class is not set up");
  return peer;
}

IDocument* PeerOf(JNIEnv* env, jobject document, jfieldID peer) {
  return reinterpret_cast<IDocument*>(static_cast<intptr_t>(env->GetLongField(document, peer)));
}

void SetPeer(JNIEnv* env, jobject document, jfieldID peer, IDocument* native) {
  env->SetLongField(document, peer, static_cast<jlong>(reinterpret_cast<intptr_t>(native)));
}

}  // namespace

IDocument& JavaDocumentOf(JNIEnv* env, jobject document, const WChar* native) {
  if (document == nullptr) throw ServerRuntimeError(kErrorNullArgument, native);
  const jfieldID peer = PeerField();
  IDocument* held = PeerOf(env, document, peer);
  if (held == nullptr) {
    held = new Document();
    SetPeer(env, document, peer, held);
  }
  return *held;
}

jobject NewJavaDocument(JNIEnv* env, IDocument* parsed) {
  if (parsed == nullptr) return nullptr;
  const JavaExtensionApi& ids = JavaExtensionIds();
  jobject document = nullptr;
  if (ids.documentClass != nullptr && ids.documentInit != nullptr && ids.documentPeer != nullptr) {
    document = env->NewObject(ids.documentClass, ids.documentInit);
  }
  if (document == nullptr) {
    // This function owns `parsed` from the call on; with no Java object to hold it, nothing else
    // would release it.
    parsed->Release();
    return nullptr;
  }
  SetPeer(env, document, ids.documentPeer, parsed);
  return document;
}

void AddJavaDocument(JNIEnv* env, jobject document, const std::function<int32_t(IDocumentBase*)>& add,
                     const WChar* native) {
  if (document == nullptr) throw ServerRuntimeError(kErrorNullArgument, native);
  const jfieldID peer = PeerField();
  IDocument* held = PeerOf(env, document, peer);
  if (held == nullptr) return;
  // Any other answer, or an exception from `add`, leaves the field set, so ReleaseJavaDocument can
  // still free the document.
  if (add(held) == 0) SetPeer(env, document, peer, nullptr);
}

void ReleaseJavaDocument(JNIEnv* env, jobject document) {
  const jfieldID peer = PeerField();
  IDocument* held = PeerOf(env, document, peer);
  if (held == nullptr) return;
  // Cleared before the release, so a repeated call finds 0 and does not release twice.
  SetPeer(env, document, peer, nullptr);
  held->Release();
}

}  // namespace Toveld
