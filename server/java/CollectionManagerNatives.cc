/*
 * Connects the Java collection manager to the process's one native manager. The natives take no
 * state from their Java object: each goes through GuardNative to Manager(), converts its strings
 * and wraps the result, and the natives that give out a collection return it through
 * NewJavaCollection. At start-up RegisterCollectionManagerNatives caches the CollectionInfo
 * handles and then binds the functions to the Java methods through a table. The status list
 * depends on those handles, so registration must come before its first use.
 */
#include "server/java/CollectionManagerNatives.h"

#include <vector>

#include "collections/CollectionManager.h"
#include "runtime/java/JavaNativeGuard.h"
#include "runtime/java/JavaRegistration.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionNatives.h"
#include "server/java/JavaRecordArrays.h"

namespace Toveld {

namespace {

// JNI handles for the record that getAllCollectionStatus returns. They are null until
// RegisterCollectionManagerNatives has run.
struct CollectionInfoClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID status = nullptr;
  jfieldID name = nullptr;
  jfieldID description = nullptr;
};

// Filled once at registration and then only read, without a lock.
CollectionInfoClass g_collectionInfo;

// Called inside the guarded lambdas and not before them, so an exception thrown while getting the
// manager also passes through GuardNative.
CollectionManagerImpl& Manager() { return CollectionManager::Instance(); }

// A manager operation on one name.
template <typename Operation>
void OnName(JNIEnv* env, const char* native, jstring name, Operation operation) {
  // `operation` is a pointer to a manager member function, called with the name alone. Default
  // arguments do not apply through such a pointer, so an operation with further parameters needs
  // its own lambda, as mergeCollection has.
  GuardNative(env, native, [&] { (Manager().*operation)(JStringToWString(env, name)); });
}

}  // namespace

// The natives, exported under their JNI names (C linkage, so the
// namespace does not enter the symbol).
extern "C" {

// The unnamed jobject is the Java manager object. It is not used, so all Java manager objects act
// on the same native manager.
JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionManagerImpl_createCollection(JNIEnv* env, jobject,
                                                                                        jstring name, jstring path) {
  return GuardNative(env, "CollectionManagerImpl.createCollection", jobject{}, [&] {
    // An empty folder means the manager's default folder.
    return NewJavaCollection(env, Manager().CreateCollection(JStringToWString(env, name), JStringToWString(env, path)));
  });
}

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionManagerImpl_addCollection(JNIEnv* env, jobject,
                                                                                     jstring name, jstring path) {
  return GuardNative(env, "CollectionManagerImpl.addCollection", jobject{}, [&] {
    // Both strings are converted inside the guard; the collection the manager gives back goes
    // straight into its Java wrapper.
    return NewJavaCollection(env, Manager().AddCollection(JStringToWString(env, name), JStringToWString(env, path)));
  });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionManagerImpl_deleteCollection(JNIEnv* env, jobject,
                                                                                     jstring name) {
  GuardNative(env, "CollectionManagerImpl.deleteCollection",
              [&] { Manager().DeleteCollection(JStringToWString(env, name)); });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionManagerImpl_removeCollection(JNIEnv* env, jobject,
                                                                                     jstring name) {
  OnName(env, "CollectionManagerImpl.removeCollection", name, &CollectionManagerImpl::RemoveCollection);
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionManagerImpl_mergeCollection(JNIEnv* env, jobject,
                                                                                    jstring name1, jstring name2,
                                                                                    jboolean asynchronous) {
  GuardNative(env, "CollectionManagerImpl.mergeCollection", [&] {
    // A jboolean is an unsigned byte, so it is compared with JNI_FALSE to get a real bool: any
    // value but 0 counts as true.
    Manager().MergeCollections(JStringToWString(env, name1), JStringToWString(env, name2), asynchronous != JNI_FALSE);
  });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionManagerImpl_purgeCollection(JNIEnv* env, jobject,
                                                                                    jstring name) {
  OnName(env, "CollectionManagerImpl.purgeCollection", name, &CollectionManagerImpl::PurgeCollection);
}

JNIEXPORT jboolean JNICALL Java_com_toveld_server_CollectionManagerImpl_collectionExists(JNIEnv* env, jobject,
                                                                                        jstring name) {
  // The third argument fixes the return type as jboolean; both branches of the lambda use the same
  // type, as a bare JNI_TRUE would be an int.
  return GuardNative(env, "CollectionManagerImpl.collectionExists", jboolean{JNI_FALSE}, [&] {
    return Manager().CollectionExists(JStringToWString(env, name)) ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionManagerImpl_closeCollection(JNIEnv* env, jobject,
                                                                                    jstring name) {
  OnName(env, "CollectionManagerImpl.closeCollection", name, &CollectionManagerImpl::CloseCollection);
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionManagerImpl_disableCollection(JNIEnv* env, jobject,
                                                                                      jstring name) {
  OnName(env, "CollectionManagerImpl.disableCollection", name, &CollectionManagerImpl::DisableCollection);
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionManagerImpl_enableCollection(JNIEnv* env, jobject,
                                                                                     jstring name) {
  OnName(env, "CollectionManagerImpl.enableCollection", name, &CollectionManagerImpl::EnableCollection);
}

JNIEXPORT jint JNICALL Java_com_toveld_server_CollectionManagerImpl_getNumberOfCollections(JNIEnv* env, jobject) {
  // The manager's count is narrowed to jint, Java's 32-bit int, so the cast is written out.
  return GuardNative(env, "CollectionManagerImpl.getNumberOfCollections", jint{0},
                     [] { return static_cast<jint>(Manager().GetNumberOfCollections()); });
}

JNIEXPORT jstring JNICALL Java_com_toveld_server_CollectionManagerImpl_getDefaultPath(JNIEnv* env, jobject) {
  return GuardNative(env, "CollectionManagerImpl.getDefaultPath", jstring{},
                     [&] { return WStringToJString(env, Manager().GetDefaultPath()); });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionManagerImpl_getAllCollectionStatus(JNIEnv* env,
                                                                                                   jobject) {
  return GuardNative(env, "CollectionManagerImpl.getAllCollectionStatus", jobjectArray{}, [&] {
    std::vector<CollectionInfo> list;
    // One call fills the whole list, and the records below are made from that copy, so their
    // number and contents agree even if collections change meanwhile.
    Manager().GetAllCollectionStatus(list);
    const CollectionInfoClass& c = g_collectionInfo;
    return NewRecordArray(env, c.type, c.init, list.size(), [&](jobject record, size_t i) {
      // The status is cast to the integer that the Java field holds. It is set before the strings
      // because setting it allocates nothing and cannot fail.
      env->SetIntField(record, c.status, static_cast<jint>(list[i].status));
      // Stops at the first string the VM cannot make; false tells NewRecordArray that this record
      // failed.
      return SetStringField(env, record, c.name, list[i].name) &&
             SetStringField(env, record, c.description, list[i].description);
    });
  });
}

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionManagerImpl_getCollection(JNIEnv* env, jobject,
                                                                                     jstring name) {
  // The wrapper is made inside the guard too, so a C++ exception from the lookup or from the
  // wrapping is handled in the same place.
  return GuardNative(env, "CollectionManagerImpl.getCollection", jobject{},
                     [&] { return NewJavaCollection(env, Manager().GetCollection(JStringToWString(env, name))); });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionManagerImpl_renameCollection(JNIEnv* env, jobject,
                                                                                     jstring oldName, jstring newName) {
  // The old name comes first in both the Java and the native call. Both are plain strings, so the
  // compiler would not notice a swap.
  GuardNative(env, "CollectionManagerImpl.renameCollection",
              [&] { Manager().RenameCollection(JStringToWString(env, oldName), JStringToWString(env, newName)); });
}

JNIEXPORT jint JNICALL Java_com_toveld_server_CollectionManagerImpl_getNumDocsInAllCollections(JNIEnv* env, jobject) {
  return GuardNative(env, "CollectionManagerImpl.getNumDocsInAllCollections", jint{0},
                     [] { return static_cast<jint>(Manager().GetNumDocsInAllCollections()); });
}

}  // extern "C"

namespace {

// Builds a table row from one method name: getDefaultPath gives the string "getDefaultPath" and
// the address of Java_com_toveld_server_CollectionManagerImpl_getDefaultPath, so the two cannot
// drift apart. It fits only methods that are not overloaded, since those have no type suffix in
// their symbol. The const_casts are there for JNI headers whose struct has char* members.
#define TOVELD_NATIVE(name, signature) \
  JNINativeMethod{const_cast<char*>(#name), const_cast<char*>(signature), \
                  reinterpret_cast<void*>(&Java_com_toveld_server_CollectionManagerImpl_##name)}

// Each signature lists the Java parameter types and then the return type: "(Ljava/lang/String;)Z"
// takes a String and gives a boolean. It must match the Java declaration, or registration fails.
// The function pointers are cast to void*, so the compiler does not check them against the
// signatures; a changed parameter has to be changed in the function, here and in Java. A new
// native needs a row here as well.
const JNINativeMethod kCollectionManagerNatives[] = {
    TOVELD_NATIVE(createCollection, "(Ljava/lang/String;Ljava/lang/String;)Lcom/toveld/server/Collection;"),
    TOVELD_NATIVE(addCollection, "(Ljava/lang/String;Ljava/lang/String;)Lcom/toveld/server/Collection;"),
    TOVELD_NATIVE(deleteCollection, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(removeCollection, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(mergeCollection, "(Ljava/lang/String;Ljava/lang/String;Z)V"),
    TOVELD_NATIVE(purgeCollection, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(collectionExists, "(Ljava/lang/String;)Z"),
    TOVELD_NATIVE(closeCollection, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(disableCollection, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(enableCollection, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(getNumberOfCollections, "()I"),
    TOVELD_NATIVE(getDefaultPath, "()Ljava/lang/String;"),
    TOVELD_NATIVE(getAllCollectionStatus, "()[Lcom/toveld/server/CollectionInfo;"),
    TOVELD_NATIVE(getCollection, "(Ljava/lang/String;)Lcom/toveld/server/Collection;"),
    TOVELD_NATIVE(renameCollection, "(Ljava/lang/String;Ljava/lang/String;)V"),
    TOVELD_NATIVE(getNumDocsInAllCollections, "()I"),
};

#undef TOVELD_NATIVE

}  // namespace

// The span points at the table itself, which has static storage, so it stays valid for the life of
// the process and must not be freed.
std::span<const JNINativeMethod> CollectionManagerNativeTable() { return kCollectionManagerNatives; }

// To be run once at start-up, before Java calls the manager. The steps named OrAbort do not return
// on failure, so the code after them uses their results without a check.
void RegisterCollectionManagerNatives(JNIEnv* env) {
  jclass manager = FindClassOrAbort(env, "com/toveld/server/CollectionManagerImpl",
                                    "Can't start server becuase can't find Collection Manager class");
  CollectionInfoClass& c = g_collectionInfo;
  // A global reference, unlike `manager` above: getAllCollectionStatus needs this class in later
  // calls, when local references from here are gone.
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/CollectionInfo",
                                  "Can't find com.toveld.server.CollectionInfo. Aborted.");
  // The field names are looked up exactly as spelled here, so each must equal the declaration in
  // the Java class letter for letter.
  c.status = FieldOrAbort(env, c.type, "com.toveld.server.CollectionInfo", "collectionStatus", "I");
  c.name = FieldOrAbort(env, c.type, "com.toveld.server.CollectionInfo", "collectionName", "Ljava/lang/String;");
  c.description =
      FieldOrAbort(env, c.type, "com.toveld.server.CollectionInfo", "collectionDescripton", "Ljava/lang/String;");
  // The constructor without arguments; the status list creates empty records with it and then sets
  // their fields.
  c.init = MethodOrAbort(env, c.type, "com.toveld.server.CollectionInfo", "<init>", "()V");
  // Comes after the caching, so that no method bound here can run before the handles it reads are
  // set.
  RegisterNativesOrAbort(env, manager, kCollectionManagerNatives,
                         "Can't register CollectionManager native functions. Aborted.");
  // The class was needed only for the binding, which outlasts this local reference.
  env->DeleteLocalRef(manager);
}

}  // namespace Toveld
