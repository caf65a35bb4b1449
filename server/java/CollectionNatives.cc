/*
 * Connects the native methods of a Java collection object to the C++ Collection behind it. A call
 * resolves the wrapper's `peer` field to a counted reference, converts its Java arguments, runs
 * one operation and converts the result back; the bodies here do this through WithCollection,
 * except buildCollectionDelta and release, which handle failures themselves. Wrapper creation,
 * lookup and release share the ids in g_collectionClass. RegisterCollectionNatives must fill these
 * and the other class caches before a wrapper is made or a native runs. The table near the end
 * also binds natives that are not implemented here, such as search.
 */
#include "server/java/CollectionNatives.h"

#include "collections/CollectionManager.h"
#include "crawlers/java/JavaDocumentPeer.h"
#include "crawlers/java/JavaExtensionNatives.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaExtensionApi.h"
#include "runtime/java/JavaNativeGate.h"
#include "runtime/java/JavaPeer.h"
#include "runtime/java/JavaRegistration.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionAttributeNatives.h"
#include "server/java/CollectionCrawlerNatives.h"
#include "server/java/CollectionListNatives.h"
#include "server/java/CollectionLookupNatives.h"
#include "server/java/CollectionSearchNatives.h"
#include "server/java/CollectionStatisticsNatives.h"
#include "server/java/JavaSearchResults.h"

namespace Toveld {

namespace {

// JNI handles for CollectionImpl. `type` is a global reference, which outlives the call that
// looked it up and keeps the class loaded, so that `init` and `peer` stay valid. `peer` names the
// Java long in which a wrapper keeps its cell.
struct CollectionClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID peer = nullptr;
};

// Written by RegisterCollectionNatives and read without a lock afterwards, so registration has to
// finish before natives run on other threads. Until then the handles are null and must not be
// passed to JNI.
CollectionClass g_collectionClass;

// Java booleans arrive as bytes; any nonzero one is true.
bool FromJava(jboolean value) { return value != 0; }
// With an overload for each argument type, TOVELD_ACTION_WITH can write FromJava(value) for both,
// and the declared JavaType picks the conversion. A jstring would match neither overload and fail
// to build.
int32_t FromJava(jint value) { return value; }

}  // namespace

// Makes the Java object before the peer cell, so a failed NewObject leaves no cell without an
// owner. `collection` is taken by value: it is either moved into the cell or dropped on the early
// return. The result is a local reference, so code that keeps it beyond the current native call
// needs a global one.
jobject NewJavaCollection(JNIEnv* env, Ref<Collection> collection) {
  jobject wrapper = env->NewObject(g_collectionClass.type, g_collectionClass.init);
  if (wrapper == nullptr) return nullptr;
  // From here the wrapper's cell owns the reference; a wrapper that is never released keeps its
  // collection in memory.
  env->SetLongField(wrapper, g_collectionClass.peer, NewJavaPeer(std::move(collection)));
  return wrapper;
}

// Gives the caller a count besides the cell's, so a release that comes in while an operation runs
// drops only the cell's reference, and the collection lives on until the caller's Ref goes. The
// failure is a C++ exception, so a native must call this inside WithCollection, GuardNative or a
// try block of its own.
Ref<Collection> CollectionOfWrapper(JNIEnv* env, jobject wrapper) {
  Ref<Collection> collection = ReadJavaPeer<Collection>(env, wrapper, g_collectionClass.peer);
  // This test has to come before any use of the result: WithCollection dereferences the returned
  // Ref without looking at it.
  if (!collection) throw ServerRuntimeError(kErrorReleasedJavaCollection);
  return collection;
}

// The natives, exported under their JNI names (C linkage, so the
// namespace does not enter the symbol).
extern "C" {

// Turns a method name into its JNI symbol: `flush` becomes
// Java_com_toveld_server_CollectionImpl_flush. It stays defined until after the table, whose rows
// take the addresses of the same symbols, while the macros built on it for simple natives end with
// their block.
#define TOVELD_NATIVE_NAME(name) Java_com_toveld_server_CollectionImpl_##name

// A native without arguments or result that runs one operation.
#define TOVELD_ACTION(name, Operation)                                                              \
  JNIEXPORT void JNICALL TOVELD_NATIVE_NAME(name)(JNIEnv * env, jobject self) {                    \
    WithCollection(env, self, "CollectionImpl." #name, [](Collection& c) { c.Operation(); });      \
  }

// A native that runs one operation with a Java argument.
#define TOVELD_ACTION_WITH(name, JavaType, Operation)                                                        \
  JNIEXPORT void JNICALL TOVELD_NATIVE_NAME(name)(JNIEnv * env, jobject self, JavaType value) {             \
    WithCollection(env, self, "CollectionImpl." #name, [&](Collection& c) { c.Operation(FromJava(value)); }); \
  }

// The getter and the setter of one setting the collection keeps.
#define TOVELD_SETTING(JavaType, Name)                                                                           \
  JNIEXPORT JavaType JNICALL TOVELD_NATIVE_NAME(get##Name)(JNIEnv * env, jobject self) {                         \
    return WithCollection(env, self, "CollectionImpl.get" #Name, JavaType{},                                     \
                          [](Collection& c) { return static_cast<JavaType>(c.Get##Name()); });                  \
  }                                                                                                              \
  TOVELD_ACTION_WITH(set##Name, JavaType, Set##Name)

// TOVELD_SETTING(jint, LogLevel), for example, yields getLogLevel, which returns c.GetLogLevel()
// or 0 after a failure, and setLogLevel, which calls c.SetLogLevel(value).
// TOVELD_ACTION_WITH(flush, jboolean, Flush) given the Java byte 1 calls c.Flush(true). A new line
// here also needs its row in kCollectionNatives, or two rows for a setting, to be bound at
// registration.
TOVELD_ACTION(closeCollection, CloseCollection)
TOVELD_ACTION(disableCollection, DisableCollection)
TOVELD_ACTION(enableCollection, EnableCollection)
TOVELD_ACTION(purgeCollection, PurgeCollection)
TOVELD_ACTION_WITH(flush, jboolean, Flush)
TOVELD_ACTION_WITH(optimize, jboolean, Optimize)
TOVELD_ACTION_WITH(rebalance, jboolean, Rebalance)
TOVELD_ACTION_WITH(createCategorizationModel, jint, CreateCategorizationModel)

TOVELD_SETTING(jint, LogLevel)
TOVELD_SETTING(jint, MaxSearchThreads)
TOVELD_SETTING(jboolean, WantRelatedWords)
TOVELD_SETTING(jboolean, AutoRelatedFeedback)
TOVELD_SETTING(jboolean, UsesSentences)
TOVELD_SETTING(jint, ExtraDataSize)
TOVELD_SETTING(jboolean, IndexNoiseWords)
TOVELD_SETTING(jint, MinPassageLength)
TOVELD_SETTING(jint, MaxPassageLength)
TOVELD_SETTING(jboolean, ReadOnly)
TOVELD_SETTING(jboolean, AllowDuplicateDocuments)
TOVELD_SETTING(jboolean, SaveDeltaInformation)
TOVELD_SETTING(jboolean, AllowEstimatedResultCount)

#undef TOVELD_SETTING
#undef TOVELD_ACTION_WITH
#undef TOVELD_ACTION

// The collection's own delete leaves what the manager's leaves: the
// collection unlisted, and the line in the general log.
JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_deleteCollection(JNIEnv* env, jobject self) {
  // The reference held by WithCollection keeps `c` valid while the manager deletes it. The
  // wrapper's own cell is not touched, so the C++ object stays in memory at least until `release`.
  WithCollection(env, self, "CollectionImpl.deleteCollection",
                 [](Collection& c) { CollectionManager::Instance().DeleteCollection(c); });
}

JNIEXPORT jstring JNICALL Java_com_toveld_server_CollectionImpl_getName(JNIEnv* env, jobject self) {
  // The Java string is built inside the body, while the collection is still referenced. jstring{}
  // is the null that Java gets after a failure.
  return WithCollection(env, self, "CollectionImpl.getName", jstring{},
                        [&](Collection& c) { return WStringToJString(env, c.GetName()); });
}

JNIEXPORT jstring JNICALL Java_com_toveld_server_CollectionImpl_getPath(JNIEnv* env, jobject self) {
  return WithCollection(env, self, "CollectionImpl.getPath", jstring{},
                        [&](Collection& c) { return WStringToJString(env, c.GetPath()); });
}

JNIEXPORT jstring JNICALL Java_com_toveld_server_CollectionImpl_getDescription(JNIEnv* env, jobject self) {
  return WithCollection(env, self, "CollectionImpl.getDescription", jstring{},
                        [&](Collection& c) { return WStringToJString(env, c.GetDescription()); });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_setDescription(JNIEnv* env, jobject self,
                                                                            jstring description) {
  // The wrapper is resolved before the body runs, so after a release this throws before the string
  // is read. The conversion sits inside the guard too, so an exception from it cannot escape into
  // the VM.
  WithCollection(env, self, "CollectionImpl.setDescription",
                 [&](Collection& c) { c.SetDescription(JStringToWString(env, description)); });
}

JNIEXPORT jint JNICALL Java_com_toveld_server_CollectionImpl_getStatus(JNIEnv* env, jobject self) {
  return WithCollection(env, self, "CollectionImpl.getStatus", jint{},
                        [](Collection& c) { return static_cast<jint>(c.GetStatus()); });
}

JNIEXPORT jint JNICALL Java_com_toveld_server_CollectionImpl_getNumberOfDocuments(JNIEnv* env, jobject self) {
  // The braces refuse a narrowing conversion: should the count's type become wider than jint, the
  // build stops here instead of high bits being lost at run time.
  return WithCollection(env, self, "CollectionImpl.getNumberOfDocuments", jint{},
                        [](Collection& c) { return jint{c.GetNumberOfDocuments(kLanguageAll)}; });
}

// Has a try block of its own because WithCollection would raise a ServerException in Java for a
// ServerRuntimeError, while callers of this method look at the returned number.
JNIEXPORT jint JNICALL Java_com_toveld_server_CollectionImpl_buildCollectionDelta(JNIEnv* env, jobject self,
                                                                                  jobject since, jstring path) {
  // Every failure is the result 2, with nothing thrown to Java.
  constexpr jint kFailed = 2;
  // Tested before anything else, so a null date gives 2 even on a released wrapper, and
  // JavaDateToTime is not handed a null.
  if (since == nullptr) return kFailed;
  try {
    // Made inside the try, so an exception from its constructor also ends as 2. As a local
    // declared first, it outlives the temporary collection reference taken below.
    const JavaNativeCall call;
    const int32_t time = JavaDateToTime(env, since);
    // A Java exception is only a pending state in `env`, which the catch below cannot see. It has
    // to be cleared before further JNI calls, most of which are not allowed while one is pending,
    // and before returning, or Java would get the exception instead of the 2.
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      return kFailed;
    }
    const WString file = JStringToWString(env, path);
    // The temporary Ref lives to the end of the full expression, so the collection is held for the
    // whole build. The build's own result goes to Java unchanged, while the error raised for a
    // released wrapper is caught and becomes 2.
    return CollectionOfWrapper(env, self)->BuildCollectionDelta(time, file);
  } catch (...) {
    return kFailed;
  }
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_applyCollectionDelta(JNIEnv* env, jobject self,
                                                                                  jstring path) {
  // Here a ServerRuntimeError does reach Java as a ServerException, unlike in
  // buildCollectionDelta; the method returns void and has no code to report.
  WithCollection(env, self, "CollectionImpl.applyCollectionDelta",
                 [&](Collection& c) { c.ApplyCollectionDelta(JStringToWString(env, path)); });
}

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getLastDocumentModificationTime(JNIEnv* env,
                                                                                               jobject self) {
  return WithCollection(env, self, "CollectionImpl.getLastDocumentModificationTime", jobject{},
                        [&](Collection& c) { return TimeToJavaDate(env, c.GetLastDocumentModificationTime()); });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_addDocumentX(JNIEnv* env, jobject self, jobject document) {
  // RegisterCollectionNatives makes neither of the two set-up calls itself, so they are made here
  // on each add and must stay ahead of AddJavaDocument. The lambda is the step that differs by
  // destination: it gives the native document to this collection.
  WithCollection(env, self, "CollectionImpl.addDocumentX", [&](Collection& c) {
    // The set-up binds the document natives and finds the document's peer.
    InstallJavaExtensionNatives();
    InitJavaExtensionApi();
    AddJavaDocument(env, document, [&c](IDocumentBase* native) { return c.AddDocument(native); },
                    u"CollectionImpl.addDocumentX");
  });
}

// Does not use WithCollection, which would throw for a wrapper that is already released, whereas a
// repeated release has to pass quietly. The JavaNativeCall is destroyed after the peer statement
// is done, so a collection that dies with its last reference is torn down while the call is still
// open.
JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_release(JNIEnv* env, jobject self) {
  try {
    // Once the server stops, the cell is left alone: its collection may be
    // gone with the collection manager.
    const JavaNativeCall call;
    // The last reference may go here: then the collection goes with it.
    TakeJavaPeer<Collection>(env, self, g_collectionClass.peer);
  } catch (...) {
    // A release never throws.
  }
}

}  // extern "C"

namespace {

// Builds a row from the Java method name, its JVM signature and the function's address. The
// signature must match the Java declaration exactly:
// "(ILjava/lang/String;)Lcom/toveld/server/Crawler;" takes an int and a String and returns a
// Crawler. The casts drop const because JNINativeMethod declares plain char pointers.
#define TOVELD_NATIVE(name, signature)                                       \
  JNINativeMethod {                                                          \
    const_cast<char*>(#name), const_cast<char*>(signature),                  \
        reinterpret_cast<void*>(&TOVELD_NATIVE_NAME(name))                   \
  }
// The row of an overloaded method, whose native carries the mangled
// argument signature in its name.
#define TOVELD_OVERLOAD(name, mangled, signature)                            \
  JNINativeMethod {                                                          \
    const_cast<char*>(#name), const_cast<char*>(signature),                  \
        reinterpret_cast<void*>(&TOVELD_NATIVE_NAME(name##mangled))          \
  }

// The rows of the natives built so far, in the class's table order.
const JNINativeMethod kCollectionNatives[] = {
    TOVELD_OVERLOAD(addAttribute, __Ljava_lang_String_2, "(Ljava/lang/String;)V"),
    TOVELD_OVERLOAD(addAttribute, __Ljava_lang_String_2Ljava_lang_String_2IZZZZZ,
                    "(Ljava/lang/String;Ljava/lang/String;IZZZZZ)V"),
    TOVELD_NATIVE(closeCollection, "()V"),
    TOVELD_NATIVE(createCrawler, "(ILjava/lang/String;)Lcom/toveld/server/Crawler;"),
    TOVELD_NATIVE(createCategorizationModel, "(I)V"),
    TOVELD_NATIVE(deleteAttribute, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(deleteCollection, "()V"),
    TOVELD_NATIVE(deleteCrawler, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(disableCollection, "()V"),
    TOVELD_NATIVE(enableCollection, "()V"),
    TOVELD_NATIVE(flush, "(Z)V"),
    TOVELD_NATIVE(getAllAttributes, "()[Lcom/toveld/server/AttributeInformation;"),
    TOVELD_NATIVE(getAllCrawlerStatus, "()[Lcom/toveld/server/CrawlerInfo;"),
    TOVELD_NATIVE(getAttribute, "(Ljava/lang/String;)Lcom/toveld/server/AttributeInformation;"),
    TOVELD_NATIVE(getAutoRelatedFeedback, "()Z"),
    TOVELD_NATIVE(getCollectionStatistics, "()Lcom/toveld/server/CollectionStatistics;"),
    TOVELD_NATIVE(getCrawler, "(Ljava/lang/String;)Lcom/toveld/server/Crawler;"),
    TOVELD_NATIVE(getDescription, "()Ljava/lang/String;"),
    TOVELD_NATIVE(getExtraDataSize, "()I"),
    TOVELD_NATIVE(getLanguages, "()[I"),
    TOVELD_NATIVE(getLogLevel, "()I"),
    TOVELD_NATIVE(getMaxSearchThreads, "()I"),
    TOVELD_NATIVE(getName, "()Ljava/lang/String;"),
    TOVELD_NATIVE(getNumberOfDocuments, "()I"),
    TOVELD_NATIVE(getNumberOfDocumentsInEachLanguage, "()[I"),
    TOVELD_NATIVE(getPath, "()Ljava/lang/String;"),
    TOVELD_NATIVE(getRelatedDocuments, "(Ljava/lang/String;I)Lcom/toveld/server/SearchResults;"),
    TOVELD_NATIVE(getStatus, "()I"),
    TOVELD_NATIVE(getWantRelatedWords, "()Z"),
    TOVELD_NATIVE(optimize, "(Z)V"),
    TOVELD_NATIVE(purgeCollection, "()V"),
    TOVELD_NATIVE(removeDocument, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(search, "(Lcom/toveld/server/Query;II)Lcom/toveld/server/SearchResults;"),
    TOVELD_NATIVE(setAutoRelatedFeedback, "(Z)V"),
    TOVELD_NATIVE(setDescription, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(setExtraDataSize, "(I)V"),
    TOVELD_NATIVE(setLogLevel, "(I)V"),
    TOVELD_NATIVE(setMaxSearchThreads, "(I)V"),
    TOVELD_NATIVE(setWantRelatedWords, "(Z)V"),
    TOVELD_NATIVE(getIndexNoiseWords, "()Z"),
    TOVELD_NATIVE(setIndexNoiseWords, "(Z)V"),
    TOVELD_NATIVE(getUsesSentences, "()Z"),
    TOVELD_NATIVE(setUsesSentences, "(Z)V"),
    TOVELD_NATIVE(release, "()V"),
    TOVELD_NATIVE(getMinPassageLength, "()I"),
    TOVELD_NATIVE(getMaxPassageLength, "()I"),
    TOVELD_NATIVE(setMinPassageLength, "(I)V"),
    TOVELD_NATIVE(setMaxPassageLength, "(I)V"),
    TOVELD_NATIVE(getReadOnly, "()Z"),
    TOVELD_NATIVE(setReadOnly, "(Z)V"),
    TOVELD_NATIVE(getListOfPartitions, "()[Lcom/toveld/server/PartitionInformation;"),
    TOVELD_NATIVE(addPartition, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(rebalance, "(Z)V"),
    TOVELD_NATIVE(deletePartitions, "([IZ)V"),
    TOVELD_NATIVE(getAllowDuplicateDocuments, "()Z"),
    TOVELD_NATIVE(setAllowDuplicateDocuments, "(Z)V"),
    TOVELD_NATIVE(addDocumentX, "(Lcom/toveld/Document;)V"),
    TOVELD_NATIVE(buildCollectionDelta, "(Ljava/util/Date;Ljava/lang/String;)I"),
    TOVELD_NATIVE(applyCollectionDelta, "(Ljava/lang/String;)V"),
    TOVELD_NATIVE(getLastDocumentModificationTime, "()Ljava/util/Date;"),
    TOVELD_NATIVE(getSaveDeltaInformation, "()Z"),
    TOVELD_NATIVE(setSaveDeltaInformation, "(Z)V"),
    TOVELD_NATIVE(getWildcards, "(Ljava/lang/String;I)[Ljava/lang/String;"),
    TOVELD_NATIVE(getAllowEstimatedResultCount, "()Z"),
    TOVELD_NATIVE(setAllowEstimatedResultCount, "(Z)V"),
    TOVELD_NATIVE(searchXml, "(Lcom/toveld/server/Query;II)Ljava/lang/String;"),
    TOVELD_NATIVE(getDocumentSummary, "(Ljava/lang/String;I)[Ljava/lang/String;"),
    TOVELD_NATIVE(getValuesForAttribute, "(Ljava/lang/String;)[Ljava/lang/String;"),
};

#undef TOVELD_OVERLOAD
#undef TOVELD_NATIVE
#undef TOVELD_NATIVE_NAME

}  // namespace

// The span views a static array, so it stays valid for the life of the process and the caller has
// nothing to free.
std::span<const JNINativeMethod> CollectionNativeTable() { return kCollectionNatives; }

// Looks up each class before the members that belong to it, and binds the table last, when the ids
// its natives read are in place. A new cached class belongs ahead of the final call.
void RegisterCollectionNatives(JNIEnv* env) {
  CollectionClass& c = g_collectionClass;
  // JNI looks classes up by the slashed name; the dotted form in the next calls does not take part
  // in the class lookup, as they already have `c.type`.
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/CollectionImpl",
                                  "Can't start server becuase can't find collection class");
  c.init = MethodOrAbort(env, c.type, "com.toveld.server.CollectionImpl", "<init>", "()V");
  c.peer = FieldOrAbort(env, c.type, "com.toveld.server.CollectionImpl", "peer", "J");
  CacheAttributeInformationClass(env);
  CacheCrawlerInfoClass(env);

  JavaCoreClasses& core = g_javaCoreClasses;
  core.string = FindGlobalClassOrAbort(env, "java/lang/String", "Can't find java.lang.String. Aborted.");
  // The String[] class is taken from a throwaway array of one null element, so `core.string` must
  // be set first.
  core.stringArray = GlobalClassOfOrAbort(env, env->NewObjectArray(1, core.string, nullptr), "a String array");
  core.date = FindGlobalClassOrAbort(env, "java/util/Date", "Can't find java.util.Date. Aborted.");
  // getTime returns milliseconds since 1970 as a Java long ("J"), and the constructor cached next
  // takes the same unit.
  core.dateGetTime = MethodOrAbort(env, core.date, "java.util.Date", "getTime", "()J");
  core.dateInit = MethodOrAbort(env, core.date, "java.util.Date", "<init>", "(J)V");
  core.integer = FindGlobalClassOrAbort(env, "java/lang/Integer", "Can't find java.lang.Integer. Aborted.");
  core.integerInit = MethodOrAbort(env, core.integer, "java.lang.Integer", "<init>", "(I)V");

  CacheQueryClass(env);
  CacheSearchResultClasses(env);
  CachePartitionInformationClass(env);
  CacheCollectionStatisticsClass(env);
  CacheTopicArrayClass(env);

  // A row whose name or signature has no matching native method in CollectionImpl makes the
  // binding fail, which stops the server at start-up rather than at the first call.
  RegisterNativesOrAbort(env, c.type, kCollectionNatives, "Couldn't register Collection methods. Aborted.");
}

}  // namespace Toveld
