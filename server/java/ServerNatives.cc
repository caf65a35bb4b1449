/*
 * Answers Java's questions about what the server supports by copying lists into new Java arrays. A
 * getter takes its list from a manager's instance or a compiled-in table, then fills one Java
 * record per entry or builds string arrays directly; the reload calls only pass on to a manager.
 * RegisterServerNatives has to run first: it caches the class and field ids that the record
 * getters read from the globals here, then binds the functions listed in kServerNatives.
 */
#include "server/java/ServerNatives.h"

#include <utility>
#include <vector>

#include "collections/CollectionManager.h"
#include "collections/filters/SearchFilters.h"
#include "crawlers/CrawlerManager.h"
#include "parsers/DocParser.h"
#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaNativeGuard.h"
#include "runtime/java/JavaRegistration.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CharacterEncodingTable.h"
#include "server/java/JavaRecordArrays.h"
#include "server/java/LanguageNameTable.h"

namespace Toveld {

namespace {

// One data class of com.toveld.server.Server: {id, name[, description]}.
struct InfoClass {
  // Held as a global reference, because it is used in later native calls, long after the local
  // references of the registering call are gone.
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID id = nullptr;
  jfieldID name = nullptr;
  jfieldID description = nullptr;  // null for the classes without one
};

// Written by RegisterServerNatives and only read by the getters. They take no lock, so nothing may
// write these once the natives are in use.
InfoClass g_crawlerInfo;
InfoClass g_languageInfo;
InfoClass g_encodingInfo;
InfoClass g_searchFilterInfo;

// Looks up one data class and its members. JNI finds the class by its slash name, while the dotted
// name goes into the message for a missing class. The constructor asked for is "()V": a nested
// Java class has one only if it is static, since an inner class's constructor takes the outer
// object.
InfoClass CacheInfoClass(JNIEnv* env, const char* slashName, const char* dottedName, bool withDescription) {
  const std::string missing = std::string("Can't find ") + dottedName + ". Aborted.";
  InfoClass info;
  info.type = FindGlobalClassOrAbort(env, slashName, missing);
  info.id = FieldOrAbort(env, info.type, dottedName, "id", "I");
  info.name = FieldOrAbort(env, info.type, dottedName, "name", "Ljava/lang/String;");
  if (withDescription) info.description = FieldOrAbort(env, info.type, dottedName, "description", "Ljava/lang/String;");
  info.init = MethodOrAbort(env, info.type, dottedName, "<init>", "()V");
  return info;
}

}  // namespace

// The natives, exported under their JNI names (C linkage, so the
// namespace does not enter the symbol).
extern "C" {

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_ServerImpl_getAvailableCrawlers(JNIEnv* env, jobject) {
  return GuardNative(env, "ServerImpl.getAvailableCrawlers", jobjectArray{}, [&]() -> jobjectArray {
    // The crawler types are registered as the collection manager starts.
    CollectionManager::Instance();
    std::vector<NameIdPair> crawlers;
    CrawlerManager::Instance().GetAvailableCrawlers(crawlers);
    const InfoClass& c = g_crawlerInfo;
    // The lambda fills record i from entry i, so the Java array keeps the manager's order. It
    // captures the local vector by reference and must not be kept beyond this call.
    return NewRecordArray(env, c.type, c.init, crawlers.size(), [&](jobject record, size_t i) {
      env->SetIntField(record, c.id, crawlers[i].id);
      return SetStringField(env, record, c.name, crawlers[i].name);
    });
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_ServerImpl_getAvailableLanguages(JNIEnv* env, jobject) {
  return GuardNative(env, "ServerImpl.getAvailableLanguages", jobjectArray{}, [&]() -> jobjectArray {
    const InfoClass& c = g_languageInfo;
    // A language's id is its position in the table: record 0 is {0, "English"} and record 7 is {7,
    // "Korean"}. Reordering the table or inserting before its end would change the ids clients
    // receive.
    return NewRecordArray(env, c.type, c.init, kLanguageNameTable.size(), [&](jobject record, size_t i) {
      env->SetIntField(record, c.id, static_cast<jint>(i));
      return SetStringField(env, record, c.name, kLanguageNameTable[i]);
    });
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_ServerImpl_getAvailableEncodings(JNIEnv* env, jobject) {
  return GuardNative(env, "ServerImpl.getAvailableEncodings", jobjectArray{}, [&]() -> jobjectArray {
    const InfoClass& c = g_encodingInfo;
    return NewRecordArray(env, c.type, c.init, kCharacterEncodingTable.size(), [&](jobject record, size_t i) {
      // As with languages, the id is the row number, so the order of the encoding table is part of
      // what clients see.
      env->SetIntField(record, c.id, static_cast<jint>(i));
      // A failed name store skips the description, so the VM is not asked for another string while
      // the first failure's exception is pending.
      return SetUTFStringField(env, record, c.name, kCharacterEncodingTable[i].name) &&
             SetUTFStringField(env, record, c.description, kCharacterEncodingTable[i].description);
    });
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_ServerImpl_getMimeTypes(JNIEnv* env, jobject) {
  return GuardNative(env, "ServerImpl.getMimeTypes", jobjectArray{}, [&]() -> jobjectArray {
    std::vector<WString> mimeTypes;
    DocParser::Instance().GetMimeTypes(mimeTypes);
    return NewStringArray(env, mimeTypes);
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_ServerImpl_getExtensionMimeTypeMapping(JNIEnv* env, jobject) {
  // The return type is spelled out because the body returns both nullptr and an array, from which
  // the compiler could not deduce one type.
  return GuardNative(env, "ServerImpl.getExtensionMimeTypeMapping", jobjectArray{}, [&]() -> jobjectArray {
    std::vector<std::pair<WString, WString>> mapping;
    DocParser::Instance().GetExtensionMimeTypeMapping(mapping);
    // The element class is String[], which makes this a String[][]. Its elements start as null and
    // are set one by one below.
    jobjectArray pairs = env->NewObjectArray(static_cast<jsize>(mapping.size()), g_javaCoreClasses.stringArray, nullptr);
    if (pairs == nullptr) return nullptr;
    for (size_t i = 0; i < mapping.size(); ++i) {
      // Element 0 is the mapping's first text and element 1 its second; Java tells them apart by
      // position alone.
      jobjectArray pair = NewStringArray(env, {mapping[i].first, mapping[i].second});
      if (pair == nullptr) return nullptr;
      env->SetObjectArrayElement(pairs, static_cast<jsize>(i), pair);
      // The outer array now keeps the pair alive. Without this, 200 mappings would hold 200 local
      // references until the native returns, while JNI promises room for only 16 by default.
      env->DeleteLocalRef(pair);
    }
    return pairs;
  });
}

JNIEXPORT void JNICALL Java_com_toveld_server_ServerImpl_reloadCrawlers(JNIEnv* env, jobject) {
  GuardNative(env, "ServerImpl.reloadCrawlers", [] { CrawlerManager::Instance().Reload(); });
}

JNIEXPORT void JNICALL Java_com_toveld_server_ServerImpl_reloadParsers(JNIEnv* env, jobject) {
  GuardNative(env, "ServerImpl.reloadParsers", [] { DocParser::Instance().LoadParsers(); });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_ServerImpl_getAvailableSearchFilters(JNIEnv* env, jobject) {
  return GuardNative(env, "ServerImpl.getAvailableSearchFilters", jobjectArray{}, [&]() -> jobjectArray {
    std::vector<SearchFilterInfo> filters;
    SearchFilters::Instance().GetAvailableSearchFilters(filters);
    const InfoClass& c = g_searchFilterInfo;
    return NewRecordArray(env, c.type, c.init, filters.size(), [&](jobject record, size_t i) {
      env->SetIntField(record, c.id, filters[i].filterId);
      return SetStringField(env, record, c.name, filters[i].name) &&
             SetStringField(env, record, c.description, filters[i].description);
    });
  });
}

JNIEXPORT void JNICALL Java_com_toveld_server_ServerImpl_reloadSearchFilters(JNIEnv* env, jobject) {
  GuardNative(env, "ServerImpl.reloadSearchFilters", [] { SearchFilters::Instance().Reload(); });
}

}  // extern "C"

namespace {

// Builds one table row from a single word, so the Java name and the C++ function cannot drift
// apart: getMimeTypes becomes both the string "getMimeTypes" and the address of
// Java_com_toveld_server_ServerImpl_getMimeTypes. The casts drop const because the JNI struct may
// declare its text fields as plain char*.
#define TOVELD_NATIVE(name, signature) \
  JNINativeMethod{const_cast<char*>(#name), const_cast<char*>(signature), \
                  reinterpret_cast<void*>(&Java_com_toveld_server_ServerImpl_##name)}

// Each signature has to match the Java declaration exactly, or binding fails:
// "()[[Ljava/lang/String;" is a method without arguments returning String[][]. A new native needs
// a row here as well as its function above.
const JNINativeMethod kServerNatives[] = {
    TOVELD_NATIVE(getAvailableCrawlers, "()[Lcom/toveld/server/Server$CrawlerInfo;"),
    TOVELD_NATIVE(getAvailableLanguages, "()[Lcom/toveld/server/Server$LanguageInfo;"),
    TOVELD_NATIVE(getAvailableEncodings, "()[Lcom/toveld/server/Server$CharacterEncodingInfo;"),
    TOVELD_NATIVE(getMimeTypes, "()[Ljava/lang/String;"),
    TOVELD_NATIVE(getExtensionMimeTypeMapping, "()[[Ljava/lang/String;"),
    TOVELD_NATIVE(reloadCrawlers, "()V"),
    TOVELD_NATIVE(reloadParsers, "()V"),
    TOVELD_NATIVE(getAvailableSearchFilters, "()[Lcom/toveld/server/Server$SearchFilterInfo;"),
    TOVELD_NATIVE(reloadSearchFilters, "()V"),
};

#undef TOVELD_NATIVE

}  // namespace

// The span points at the static table and copies nothing, so it stays valid for the life of the
// process.
std::span<const JNINativeMethod> ServerNativeTable() { return kServerNatives; }

void RegisterServerNatives(JNIEnv* env) {
  // getExtensionMimeTypeMapping passes this class to NewObjectArray, so its absence is caught here
  // at startup and not at the first call.
  if (g_javaCoreClasses.stringArray == nullptr) {
    AbortJavaRegistration(env, "Can't register the Server natives before the Collection natives. Aborted.");
  }
  jclass server = FindClassOrAbort(env, "com/toveld/server/ServerImpl",
                                   "Can't start server becuase can't find Server class");
  // The flag says whether the Java class has a description field: crawlers and languages have
  // none, encodings and search filters do. All four caches are filled before the table is bound,
  // so a native called through it finds its ids set.
  g_crawlerInfo = CacheInfoClass(env, "com/toveld/server/Server$CrawlerInfo", "com.toveld.server.Server$CrawlerInfo", false);
  g_languageInfo =
      CacheInfoClass(env, "com/toveld/server/Server$LanguageInfo", "com.toveld.server.Server$LanguageInfo", false);
  g_encodingInfo = CacheInfoClass(env, "com/toveld/server/Server$CharacterEncodingInfo",
                                  "com.toveld.server.Server$CharacterEncodingInfo", true);
  g_searchFilterInfo = CacheInfoClass(env, "com/toveld/server/Server$SearchFilterInfo",
                                      "com.toveld.server.Server$SearchFilterInfo", true);
  RegisterNativesOrAbort(env, server, kServerNatives, "Can't register Server native functions. Aborted.");
  // The bindings belong to the class itself, so this local reference is no longer needed.
  env->DeleteLocalRef(server);
}

}  // namespace Toveld
