#include "server/java/JavaSearchResults.h"

#include <utility>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaRegistration.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/JavaRecordArrays.h"

namespace Toveld {

namespace {

struct SearchResultClasses {
  jclass results = nullptr;
  jmethodID resultsInit = nullptr;
  jfieldID numberOfResults = nullptr;
  jfieldID hits = nullptr;
  jfieldID relatedWords = nullptr;
  jfieldID queryWords = nullptr;
  jfieldID query = nullptr;
  jfieldID spellCorrected = nullptr;
  jfieldID spellCorrectedNoMarkup = nullptr;
  jfieldID topicsResults = nullptr;
  jfieldID topicsSelected = nullptr;
  jfieldID topicNames = nullptr;
  jfieldID clusters = nullptr;

  jclass hit = nullptr;
  jmethodID hitInit = nullptr;
  jfieldID score = nullptr;
  jfieldID passage = nullptr;
  jfieldID attributes = nullptr;
  jfieldID hitCount = nullptr;

  jclass attribute = nullptr;
  jmethodID attributeInit = nullptr;
  jfieldID attributeName = nullptr;
  jfieldID attributeValue = nullptr;
  jfieldID attributeType = nullptr;

  jclass topic = nullptr;
  jmethodID topicInit = nullptr;
  jfieldID topicName = nullptr;
  jfieldID topicId = nullptr;
  jfieldID documentCount = nullptr;
  jclass topicArray = nullptr;
};

SearchResultClasses g_searchClasses;

// Stores the local reference `value` in `field` and drops it; false for
// null (a VM failure).
bool SetAndDrop(JNIEnv* env, jobject record, jfieldID field, jobject value) {
  if (value == nullptr) return false;
  env->SetObjectField(record, field, value);
  env->DeleteLocalRef(value);
  return true;
}

// One Java string for each distinct text given to it, for the texts a
// conversion hands out again and again: every hit repeats the attributes'
// names, and a hit's "__raw_url" mostly repeats its "__url". The VM then
// makes each such string once, and RMI writes it once and refers to it
// after. A string cannot change, so sharing one reads as copies would.
// Holds a local reference per distinct text until it goes (or Clear).
class SharedStrings {
 public:
  explicit SharedStrings(JNIEnv* env) : env_(env) {}
  ~SharedStrings() { Clear(); }
  SharedStrings(const SharedStrings&) = delete;
  SharedStrings& operator=(const SharedStrings&) = delete;

  // The string of `text`, held here; null when the VM cannot make it.
  // REQUIRES: `text` outlives this object's use of it (until Clear).
  jstring Get(WStringView text) {
    for (const auto& [held, string] : strings_) {
      if (held == text) return string;
    }
    jstring string = WStringToJString(env_, text);
    if (string != nullptr) strings_.emplace_back(text, string);
    return string;
  }

  size_t Count() const { return strings_.size(); }

  void Clear() {
    for (const auto& held : strings_) env_->DeleteLocalRef(held.second);
    strings_.clear();
  }

 private:
  JNIEnv* const env_;
  std::vector<std::pair<WStringView, jstring>> strings_;
};

// The shared strings of one conversion: the attribute names of all its
// hits, and the string values of the hit being filled.
struct ConversionStrings {
  explicit ConversionStrings(JNIEnv* env) : names(env), values(env) {}
  SharedStrings names;
  SharedStrings values;
};

// A new local Integer or Date of the value of an integer or time attribute.
jobject NumericValueToJava(JNIEnv* env, const DocAttribute& attribute) {
  const JavaCoreClasses& core = g_javaCoreClasses;
  if (attribute.type == kAttributeInteger) {
    return env->NewObject(core.integer, core.integerInit, jint{attribute.GetValueAsInt()});
  }
  return TimeToJavaDate(env, attribute.GetValueAsInt());
}

// The value as Java has it by the attribute's type: an Integer, a Date of
// the value's seconds, or the text itself.
bool FillAttribute(JNIEnv* env, jobject record, const DocAttribute& attribute, ConversionStrings& strings) {
  const SearchResultClasses& c = g_searchClasses;
  jstring name = strings.names.Get(attribute.name);
  if (name == nullptr) return false;
  env->SetObjectField(record, c.attributeName, name);
  if (attribute.type == kAttributeInteger || attribute.type == kAttributeTime) {
    if (!SetAndDrop(env, record, c.attributeValue, NumericValueToJava(env, attribute))) return false;
  } else {
    jstring value = strings.values.Get(attribute.value);
    if (value == nullptr) return false;
    env->SetObjectField(record, c.attributeValue, value);
  }
  env->SetIntField(record, c.attributeType, attribute.type);
  return true;
}

// The conversion's local references besides the shared strings.
constexpr size_t kOtherReferences = 16;

bool FillHit(JNIEnv* env, jobject record, const ResultHit& hit, ConversionStrings& strings) {
  const SearchResultClasses& c = g_searchClasses;
  // Many attributes would hold many references: the VM is told, once for
  // the names held and what this hit may add (a name and a value each).
  const size_t references = strings.names.Count() + 2 * hit.attributes.size() + kOtherReferences;
  if (env->EnsureLocalCapacity(static_cast<jint>(references)) != 0) return false;
  env->SetDoubleField(record, c.score, hit.score);
  env->SetIntField(record, c.hitCount, hit.hitCount);
  if (!SetAndDrop(env, record, c.passage, NewStringArray(env, hit.passage))) return false;
  jobjectArray attributes = NewRecordArray(env, c.attribute, c.attributeInit, hit.attributes.size(),
                                           [&](jobject element, size_t i) {
                                             return FillAttribute(env, element, *hit.attributes[i], strings);
                                           });
  strings.values.Clear();
  return SetAndDrop(env, record, c.attributes, attributes);
}

// A String[][] of the clusters' words.
jobjectArray ClustersToJava(JNIEnv* env, const std::vector<std::vector<WString>>& clusters) {
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(clusters.size()), g_javaCoreClasses.stringArray, nullptr);
  if (array == nullptr) return nullptr;
  for (size_t i = 0; i < clusters.size(); ++i) {
    jobjectArray words = NewStringArray(env, clusters[i]);
    if (words == nullptr) return nullptr;
    env->SetObjectArrayElement(array, static_cast<jsize>(i), words);
    env->DeleteLocalRef(words);
  }
  return array;
}

// Sets `field` to the topic arrays of `topics`, left null when there are
// none; false on a VM failure.
bool SetTopicsField(JNIEnv* env, jobject record, jfieldID field,
                    const std::vector<std::vector<TopicInformation>>& topics) {
  if (topics.empty()) return true;
  return SetAndDrop(env, record, field, TopicVectorsToJavaArray(env, topics));
}

}  // namespace

void CacheSearchResultClasses(JNIEnv* env) {
  SearchResultClasses& c = g_searchClasses;
  constexpr char kResults[] = "com.toveld.server.SearchResults";
  c.results = FindGlobalClassOrAbort(env, "com/toveld/server/SearchResults",
                                     "Can't find com.toveld.server.SearchResults. Aborted.");
  c.resultsInit = MethodOrAbort(env, c.results, kResults, "<init>", "()V");
  c.numberOfResults = FieldOrAbort(env, c.results, kResults, "numberOfResults", "I");
  c.hits = FieldOrAbort(env, c.results, kResults, "results", "[Lcom/toveld/server/SearchResults$Result;");
  c.relatedWords = FieldOrAbort(env, c.results, kResults, "relatedWords", "[Ljava/lang/String;");
  c.queryWords = FieldOrAbort(env, c.results, kResults, "queryWords", "[Ljava/lang/String;");
  c.query = FieldOrAbort(env, c.results, kResults, "query", "Ljava/lang/String;");
  c.spellCorrected = FieldOrAbort(env, c.results, kResults, "spellCorrected", "Ljava/lang/String;");
  c.spellCorrectedNoMarkup = FieldOrAbort(env, c.results, kResults, "spellCorrectedNoMarkup", "Ljava/lang/String;");
  c.topicsResults =
      FieldOrAbort(env, c.results, kResults, "topicsResults", "[[Lcom/toveld/server/SearchResults$TopicInformation;");
  c.topicsSelected =
      FieldOrAbort(env, c.results, kResults, "topicsSelected", "[[Lcom/toveld/server/SearchResults$TopicInformation;");
  c.topicNames = FieldOrAbort(env, c.results, kResults, "topicNames", "[Ljava/lang/String;");
  c.clusters = FieldOrAbort(env, c.results, kResults, "clusters", "[[Ljava/lang/String;");

  constexpr char kHit[] = "com.toveld.server.SearchResults$Result";
  c.hit = FindGlobalClassOrAbort(env, "com/toveld/server/SearchResults$Result",
                                 "Can't find com.toveld.server.SearchResults$Result. Aborted.");
  c.hitInit = MethodOrAbort(env, c.hit, kHit, "<init>", "()V");
  c.score = FieldOrAbort(env, c.hit, kHit, "score", "D");
  c.passage = FieldOrAbort(env, c.hit, kHit, "passage", "[Ljava/lang/String;");
  c.attributes =
      FieldOrAbort(env, c.hit, kHit, "attributes", "[Lcom/toveld/server/SearchResults$Result$DocAttribute;");
  c.hitCount = FieldOrAbort(env, c.hit, kHit, "hitCount", "I");

  constexpr char kAttribute[] = "com.toveld.server.SearchResults$Result$DocAttribute";
  c.attribute = FindGlobalClassOrAbort(env, "com/toveld/server/SearchResults$Result$DocAttribute",
                                       "Can't find com.toveld.server.SearchResults$Result$DocAttribute. Aborted.");
  c.attributeInit = MethodOrAbort(env, c.attribute, kAttribute, "<init>", "()V");
  c.attributeName = FieldOrAbort(env, c.attribute, kAttribute, "name", "Ljava/lang/String;");
  c.attributeValue = FieldOrAbort(env, c.attribute, kAttribute, "value", "Ljava/lang/Object;");
  c.attributeType = FieldOrAbort(env, c.attribute, kAttribute, "type", "I");

  constexpr char kTopic[] = "com.toveld.server.SearchResults$TopicInformation";
  c.topic = FindGlobalClassOrAbort(env, "com/toveld/server/SearchResults$TopicInformation",
                                   "Can't find com.toveld.server.SearchResults$TopicInformation. Aborted.");
  c.topicInit = MethodOrAbort(env, c.topic, kTopic, "<init>", "()V");
  c.topicName = FieldOrAbort(env, c.topic, kTopic, "name", "Ljava/lang/String;");
  c.topicId = FieldOrAbort(env, c.topic, kTopic, "topicId", "I");
  c.documentCount = FieldOrAbort(env, c.topic, kTopic, "documentCount", "I");
}

void CacheTopicArrayClass(JNIEnv* env) {
  SearchResultClasses& c = g_searchClasses;
  c.topicArray = GlobalClassOfOrAbort(env, env->NewObjectArray(1, c.topic, nullptr), "a TopicInformation array");
}

jobjectArray TopicVectorsToJavaArray(JNIEnv* env, const std::vector<std::vector<TopicInformation>>& topics) {
  if (topics.empty()) return nullptr;
  const SearchResultClasses& c = g_searchClasses;
  jobjectArray outer = env->NewObjectArray(static_cast<jsize>(topics.size()), c.topicArray, nullptr);
  if (outer == nullptr) return nullptr;
  for (size_t i = 0; i < topics.size(); ++i) {
    const std::vector<TopicInformation>& dimension = topics[i];
    jobjectArray inner = NewRecordArray(env, c.topic, c.topicInit, dimension.size(), [&](jobject record, size_t j) {
      env->SetIntField(record, c.topicId, dimension[j].topicId);
      env->SetIntField(record, c.documentCount, dimension[j].documentCount);
      return SetStringField(env, record, c.topicName, dimension[j].name);
    });
    if (inner == nullptr) return nullptr;
    env->SetObjectArrayElement(outer, static_cast<jsize>(i), inner);
    env->DeleteLocalRef(inner);
  }
  return outer;
}

jobject ConvertSearchResultsToJava(JNIEnv* env, const SearchResultSet& results) {
  const SearchResultClasses& c = g_searchClasses;
  jobject record = env->NewObject(c.results, c.resultsInit);
  if (record == nullptr) return nullptr;
  env->SetIntField(record, c.numberOfResults, results.numberOfResults);
  ConversionStrings strings(env);
  jobjectArray hits = NewRecordArray(env, c.hit, c.hitInit, results.results.size(), [&](jobject hit, size_t i) {
    return FillHit(env, hit, results.results[i], strings);
  });
  strings.names.Clear();
  const bool filled =
      SetAndDrop(env, record, c.hits, hits) &&
      SetAndDrop(env, record, c.relatedWords, NewStringArray(env, results.relatedWords)) &&
      SetAndDrop(env, record, c.queryWords, NewStringArray(env, results.queryWords)) &&
      SetAndDrop(env, record, c.topicNames, NewStringArray(env, results.topicNames)) &&
      SetStringField(env, record, c.query, results.query) &&
      SetStringField(env, record, c.spellCorrected, results.spellCorrected) &&
      SetStringField(env, record, c.spellCorrectedNoMarkup, results.spellCorrectedNoMarkup) &&
      SetTopicsField(env, record, c.topicsResults, results.topicsResults) &&
      SetTopicsField(env, record, c.topicsSelected, results.topicsSelected) &&
      (results.clusters.empty() || SetAndDrop(env, record, c.clusters, ClustersToJava(env, results.clusters)));
  if (!filled) {
    env->DeleteLocalRef(record);
    return nullptr;
  }
  return record;
}

}  // namespace Toveld
