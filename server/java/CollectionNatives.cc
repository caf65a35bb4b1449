#include "server/java/CollectionNatives.h"

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaNativeGuard.h"
#include "runtime/java/JavaPeer.h"
#include "runtime/java/JavaRegistration.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {

namespace {

struct CollectionClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID peer = nullptr;
};

CollectionClass g_collectionClass;

}  // namespace

jobject NewJavaCollection(JNIEnv* env, Ref<Collection> collection) {
  jobject wrapper = env->NewObject(g_collectionClass.type, g_collectionClass.init);
  if (wrapper == nullptr) return nullptr;
  env->SetLongField(wrapper, g_collectionClass.peer, NewJavaPeer(std::move(collection)));
  return wrapper;
}

Ref<Collection> CollectionOfWrapper(JNIEnv* env, jobject wrapper) {
  Ref<Collection> collection = ReadJavaPeer<Collection>(env, wrapper, g_collectionClass.peer);
  if (!collection) throw ServerRuntimeError(kErrorReleasedJavaCollection);
  return collection;
}

// The natives, exported under their JNI names (C linkage, so the
// namespace does not enter the symbol).
extern "C" {

JNIEXPORT jstring JNICALL Java_com_toveld_server_CollectionImpl_getName(JNIEnv* env, jobject self) {
  return GuardNative(env, "CollectionImpl.getName", jstring{},
                     [&] { return WStringToJString(env, CollectionOfWrapper(env, self)->GetName()); });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_release(JNIEnv* env, jobject self) {
  try {
    // The last reference may go here: then the collection goes with it.
    TakeJavaPeer<Collection>(env, self, g_collectionClass.peer);
  } catch (...) {
    // A release never throws.
  }
}

}  // extern "C"

namespace {

#define TOVELD_NATIVE(name, signature) \
  JNINativeMethod{const_cast<char*>(#name), const_cast<char*>(signature), \
                  reinterpret_cast<void*>(&Java_com_toveld_server_CollectionImpl_##name)}

// The rows of the natives built so far, in the class's table order.
const JNINativeMethod kCollectionNatives[] = {
    TOVELD_NATIVE(getName, "()Ljava/lang/String;"),
    TOVELD_NATIVE(release, "()V"),
};

#undef TOVELD_NATIVE

}  // namespace

std::span<const JNINativeMethod> CollectionNativeTable() { return kCollectionNatives; }

void RegisterCollectionNatives(JNIEnv* env) {
  CollectionClass& c = g_collectionClass;
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/CollectionImpl",
                                  "Can't start server becuase can't find collection class");
  c.init = MethodOrAbort(env, c.type, "com.toveld.server.CollectionImpl", "<init>", "()V");
  c.peer = FieldOrAbort(env, c.type, "com.toveld.server.CollectionImpl", "peer", "J");

  JavaCoreClasses& core = g_javaCoreClasses;
  core.string = FindGlobalClassOrAbort(env, "java/lang/String", "Can't find java.lang.String. Aborted.");
  core.stringArray = GlobalClassOfOrAbort(env, env->NewObjectArray(1, core.string, nullptr), "a String array");
  core.date = FindGlobalClassOrAbort(env, "java/util/Date", "Can't find java.util.Date. Aborted.");
  core.dateGetTime = MethodOrAbort(env, core.date, "java.util.Date", "getTime", "()J");
  core.dateInit = MethodOrAbort(env, core.date, "java.util.Date", "<init>", "(J)V");
  core.integer = FindGlobalClassOrAbort(env, "java/lang/Integer", "Can't find java.lang.Integer. Aborted.");
  core.integerInit = MethodOrAbort(env, core.integer, "java.lang.Integer", "<init>", "(I)V");

  RegisterNativesOrAbort(env, c.type, kCollectionNatives, "Couldn't register Collection methods. Aborted.");
}

}  // namespace Toveld
