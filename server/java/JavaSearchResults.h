// JavaSearchResults: a search's results as Java objects: a
// com.toveld.server.SearchResults with its Result, Result.DocAttribute and
// TopicInformation records. Every core text becomes a Java string of the
// same units ("" for empty, never null); the hits share one string for each
// attribute name, and within a hit, values of the same text share one.
// Each element's local reference goes as soon as it is stored, so a
// conversion holds a handful of local references (and one per attribute
// name, and while a hit is filled one per distinct value of it) however
// many hits, attributes, passages or topics it carries.
//
// REQUIRES: CacheSearchResultClasses done (registration), and
// g_javaCoreClasses filled.
#pragma once

#include <jni.h>

#include <vector>

#include "index/TopicInformation.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// Caches SearchResults, its nested Result, Result$DocAttribute and
// TopicInformation classes with their members; then, once the other record
// classes are cached, the class of a TopicInformation array (registration
// only; a missing class or member ends the process with its line).
void CacheSearchResultClasses(JNIEnv* env);
void CacheTopicArrayClass(JNIEnv* env);

// A new local SearchResults of `results`; null when the VM cannot make one
// of its objects, arrays or strings (its exception then stays pending).
// Empty topic lists and an empty cluster list give null fields.
jobject ConvertSearchResultsToJava(JNIEnv* env, const SearchResultSet& results);

// A TopicInformation[][] with one inner array per inner vector; null for an
// empty outer vector, or when the VM cannot make a part (its exception
// pending).
jobjectArray TopicVectorsToJavaArray(JNIEnv* env, const std::vector<std::vector<TopicInformation>>& topics);

}  // namespace Toveld
