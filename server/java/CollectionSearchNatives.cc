/*
 * Runs searches for Java callers: it copies the Java query into a QueryRequest, lets the wrapper's
 * collection search, and converts the outcome to a Java results object or an XML string. The field
 * ids in g_queryClass are shared by these calls and must be filled by CacheQueryClass first, which
 * RegisterCollectionNatives sees to. The two natives that return objects run under GuardSearch,
 * where some failures end as a plain null; searchXml runs under GuardNative like the collection's
 * simpler natives.
 */
#include "server/java/CollectionSearchNatives.h"

#include <algorithm>
#include <string>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaRegistration.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionNatives.h"
#include "server/java/JavaSearchResults.h"

namespace Toveld {

namespace {

// Field ids stay valid only while their class is loaded, which the global reference in `type`
// ensures. Each id has to be read with the getter of its Java type, such as GetIntField for an "I"
// field.
struct QueryClass {
  jclass type = nullptr;
  jfieldID query = nullptr;
  jfieldID filters = nullptr;
  jfieldID topicFilters = nullptr;
  jfieldID wantsTopics = nullptr;
  jfieldID queryType = nullptr;
  jfieldID sortCriteria = nullptr;
  jfieldID sortDirection = nullptr;
  jfieldID language = nullptr;
  jfieldID sortAttribute = nullptr;
  jfieldID numPassages = nullptr;
  jfieldID filterID = nullptr;
  jfieldID filterContext = nullptr;
  jfieldID clusterResults = nullptr;
};

QueryClass g_queryClass;

// Frees the local reference at once instead of leaving it until the native returns; a query has
// four string fields, so CopyJavaQuery would otherwise hold four of them through the whole search.
WString StringField(JNIEnv* env, jobject object, jfieldID field) {
  auto text = static_cast<jstring>(env->GetObjectField(object, field));
  WString units = JStringToWString(env, text);
  env->DeleteLocalRef(text);
  return units;
}

// A new request with the Java query's fields; the fields it has no Java
// counterpart for keep their defaults.
QueryRequest CopyJavaQuery(JNIEnv* env, jobject query) {
  // Must come first, since JNI field reads on a null object are undefined. Both callers run under
  // a guard that turns this error into a ServerException.
  if (query == nullptr) throw ServerRuntimeError(kErrorNullJavaQuery);
  const QueryClass& c = g_queryClass;
  QueryRequest request;
  request.query = StringField(env, query, c.query);
  request.filters = StringField(env, query, c.filters);
  request.topicFilters = StringField(env, query, c.topicFilters);
  request.wantsTopics = env->GetBooleanField(query, c.wantsTopics) != 0;
  // The numbers are copied as Java holds them, with no range check here.
  request.queryType = env->GetIntField(query, c.queryType);
  request.sortCriteria = env->GetIntField(query, c.sortCriteria);
  request.sortDirection = env->GetIntField(query, c.sortDirection);
  request.language = env->GetIntField(query, c.language);
  request.sortAttribute = StringField(env, query, c.sortAttribute);
  request.numPassages = env->GetIntField(query, c.numPassages);
  request.filterID = env->GetIntField(query, c.filterID);
  request.filterContext = env->GetIntField(query, c.filterContext);
  request.clusterResults = env->GetBooleanField(query, c.clusterResults) != 0;
  return request;
}

// The first result's 1-based number.
int32_t FirstResult(jint start) { return std::max<int32_t>(start, 1); }

// `body()` for the object-returning searches: a ServerRuntimeError becomes
// a ServerException, any other failure just a null result.
template <typename Body>
jobject GuardSearch(JNIEnv* env, const char* native, Body&& body) noexcept {
  // The specific handler has to precede the catch-all, and it reports from inside the catch while
  // the exception is still the current one. Both paths fall through to the null return, so no C++
  // exception crosses into the VM.
  try {
    const JavaNativeCall call;
    return body();
  } catch (const ServerRuntimeError&) {
    ThrowCurrentFailureToJava(env, native);
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

// A field is found by name and type together, so a change to either in the Java Query class has to
// be repeated here, or start-up ends at the lookup.
void CacheQueryClass(JNIEnv* env) {
  constexpr char kName[] = "com.toveld.server.Query";
  QueryClass& c = g_queryClass;
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/Query", "Can't find com.toveld.server.Query. Aborted.");
  c.query = FieldOrAbort(env, c.type, kName, "query", "Ljava/lang/String;");
  c.filters = FieldOrAbort(env, c.type, kName, "filters", "Ljava/lang/String;");
  c.topicFilters = FieldOrAbort(env, c.type, kName, "topicFilters", "Ljava/lang/String;");
  c.wantsTopics = FieldOrAbort(env, c.type, kName, "wantsTopics", "Z");
  c.queryType = FieldOrAbort(env, c.type, kName, "queryType", "I");
  c.sortCriteria = FieldOrAbort(env, c.type, kName, "sortCriteria", "I");
  c.sortDirection = FieldOrAbort(env, c.type, kName, "sortDirection", "I");
  c.language = FieldOrAbort(env, c.type, kName, "language", "I");
  c.sortAttribute = FieldOrAbort(env, c.type, kName, "sortAttribute", "Ljava/lang/String;");
  c.numPassages = FieldOrAbort(env, c.type, kName, "numPassages", "I");
  c.filterID = FieldOrAbort(env, c.type, kName, "filterID", "I");
  c.filterContext = FieldOrAbort(env, c.type, kName, "filterContext", "I");
  c.clusterResults = FieldOrAbort(env, c.type, kName, "clusterResults", "Z");
}

extern "C" {

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_search(JNIEnv* env, jobject self, jobject query,
                                                                       jint start, jint count) {
  // The lambda names its result type because it returns both nullptr and a jobject, from which no
  // single type could be deduced. The query is copied before the wrapper is resolved, so a null
  // query is the error reported even on a released wrapper.
  return GuardSearch(env, "CollectionImpl.search", [&]() -> jobject {
    const QueryRequest request = CopyJavaQuery(env, query);
    Ref<Collection> collection = CollectionOfWrapper(env, self);
    // The collection answers an empty index with empty results; Java
    // callers are told "nothing to search" by null.
    if (collection->GetNumberOfDocuments(kLanguageAll) == 0) return nullptr;
    SearchResultSet results;
    // A `start` of 0 or -5 becomes 1, while 11 stays 11; `count` goes through unchanged. A false
    // result gives Java null with no exception, just as an empty index does.
    if (!collection->Search(request, FirstResult(start), count, results)) return nullptr;
    return ConvertSearchResultsToJava(env, results);
  });
}

JNIEXPORT jstring JNICALL Java_com_toveld_server_CollectionImpl_searchXml(JNIEnv* env, jobject self, jobject query,
                                                                          jint start, jint count) {
  // There is no test for an empty index here, so what Java gets then is the text SearchXml writes.
  return GuardNative(env, "CollectionImpl.searchXml", jstring{}, [&] {
    const QueryRequest request = CopyJavaQuery(env, query);
    std::string xml;
    CollectionOfWrapper(env, self)->SearchXml(request, FirstResult(start), count, xml);
    // The text is real UTF-8 (characters above U+FFFF in four bytes), which
    // the VM's modified UTF-8 does not read; decode it here.
    return WStringToJString(env, DecodeUtf8Strict(xml));
  });
}

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getRelatedDocuments(JNIEnv* env, jobject self,
                                                                                    jstring url, jint count) {
  return GuardSearch(env, "CollectionImpl.getRelatedDocuments", [&] {
    Ref<Collection> collection = CollectionOfWrapper(env, self);
    SearchResultSet results;
    // The outcome is converted whatever the set contains, so finding nothing is not turned into
    // null here as it can be in search.
    collection->GetRelatedDocuments(JStringToWString(env, url), results, count);
    return ConvertSearchResultsToJava(env, results);
  });
}

}  // extern "C"

}  // namespace Toveld
