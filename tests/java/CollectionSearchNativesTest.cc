// The CollectionImpl search natives, called from Java on a collection of a
// running collection manager, and the conversion of a search's results
// into Java objects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "collections/CollectionManager.h"
#include "index/AttributeAndFieldManager.h"
#include "index/partition/IndexManager.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionNatives.h"
#include "server/java/JavaSearchResults.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/support/AddTo.h"
#include "tests/support/ManagerTree.h"

namespace Toveld {
namespace {

using Testing::AddTo;
using Testing::ManagerTree;
using Testing::NewDocument;

// JNI matches these descriptors character for character, so a class renamed in Java, or a changed
// parameter, makes the lookup fail. The two ints are the start and the count, in the order Search
// passes them, and the "$" in the names below joins a nested class to the class around it.
constexpr char kSearch[] = "(Lcom/toveld/server/Query;II)Lcom/toveld/server/SearchResults;";
constexpr char kSearchXml[] = "(Lcom/toveld/server/Query;II)Ljava/lang/String;";
constexpr char kHits[] = "[Lcom/toveld/server/SearchResults$Result;";
constexpr char kAttributes[] = "[Lcom/toveld/server/SearchResults$Result$DocAttribute;";

// Reads the fields of Java objects by name.
class JavaFields {
 public:
  // A JNIEnv belongs to one thread, so the readers have to run on the thread that obtained `env`.
  explicit JavaFields(JNIEnv* env) : env_(env) {}

  // Returns a new local reference which the caller has to delete, or null if the field is null.
  // The class reference can go before the value is used, because `record` keeps its class loaded
  // and so the field ID stays valid.
  jobject Object(jobject record, const char* name, const char* signature) {
    jclass type = env_->GetObjectClass(record);
    jobject value = env_->GetObjectField(record, env_->GetFieldID(type, name, signature));
    env_->DeleteLocalRef(type);
    return value;
  }
  // Reads a primitive int only. An Integer object held in a field goes through Object and then
  // NumberOf.
  jint Int(jobject record, const char* name) {
    jclass type = env_->GetObjectClass(record);
    const jint value = env_->GetIntField(record, env_->GetFieldID(type, name, "I"));
    env_->DeleteLocalRef(type);
    return value;
  }
  double Double(jobject record, const char* name) {
    jclass type = env_->GetObjectClass(record);
    const double value = env_->GetDoubleField(record, env_->GetFieldID(type, name, "D"));
    env_->DeleteLocalRef(type);
    return value;
  }
  // The null check is a non-fatal EXPECT because gtest's ASSERT macros return without a value and
  // so need a void function. The failure message carries the field's name.
  WString String(jobject record, const char* name) {
    jobject text = Object(record, name, "Ljava/lang/String;");
    EXPECT_NE(text, nullptr) << name;
    const WString units = TextOf(env_, text);
    env_->DeleteLocalRef(text);
    return units;
  }
  // The units of each element of the String[] field; nullopt for null.
  std::optional<std::vector<WString>> Strings(jobject record, const char* name) {
    auto array = static_cast<jobjectArray>(Object(record, name, "[Ljava/lang/String;"));
    // Null and a zero-length array stay distinct here: nullopt equals no vector, so comparing the
    // result with an empty vector also checks that the array exists.
    if (array == nullptr) return std::nullopt;
    std::vector<WString> texts = Elements(array);
    env_->DeleteLocalRef(array);
    return texts;
  }
  // The array still belongs to the caller. Each element's reference is deleted within its own
  // round, so a long array holds no more references at once than a short one.
  std::vector<WString> Elements(jobjectArray array) {
    std::vector<WString> texts;
    for (jsize i = 0; i < env_->GetArrayLength(array); ++i) {
      jobject text = env_->GetObjectArrayElement(array, i);
      texts.push_back(TextOf(env_, text));
      env_->DeleteLocalRef(text);
    }
    return texts;
  }
  // The class name of `object` ("java.lang.Integer").
  std::string ClassName(jobject object) {
    jclass type = env_->GetObjectClass(object);
    // A jclass is itself a Java object, whose class is java.lang.Class, and getName is declared
    // there. For an Integer, `type` is Integer and `classClass` is Class; looking getName up in
    // `type` would search Integer's methods instead.
    jclass classClass = env_->GetObjectClass(type);
    auto name = static_cast<jstring>(
        env_->CallObjectMethod(type, env_->GetMethodID(classClass, "getName", "()Ljava/lang/String;")));
    const std::string text = ToUtf8String(TextOf(env_, name));
    // In C++ jclass, jstring and jobject are different pointer types, and a braced list needs a
    // single one, hence the casts.
    for (jobject local : {static_cast<jobject>(type), static_cast<jobject>(classClass), static_cast<jobject>(name)}) {
      env_->DeleteLocalRef(local);
    }
    return text;
  }
  // The int of an Integer, the milliseconds of a Date.
  jlong NumberOf(jobject object, const char* method, const char* signature) {
    jclass type = env_->GetObjectClass(object);
    jmethodID id = env_->GetMethodID(type, method, signature);
    env_->DeleteLocalRef(type);
    // Index 2 is the return type only when the method takes no arguments: "()I" has 'I' there and
    // calls the int variant, "()J" has 'J' and calls the long one. The JNI call has to match the
    // method's return type; an int result is widened to jlong.
    return signature[2] == 'I' ? env_->CallIntMethod(object, id) : env_->CallLongMethod(object, id);
  }

 private:
  JNIEnv* env_;
};

TEST(SearchResultConversionTest, AnEmptyResultHasEmptyArraysAndTextsAndNullTopics) {
  JNIEnv* env = ServerClassesEnv();
  JavaFields fields(env);
  jobject results = ConvertSearchResultsToJava(env, SearchResultSet{});
  // A fatal check, since the reads below need an object to take the class of.
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(fields.Int(results, "numberOfResults"), 0);
  jobject hits = fields.Object(results, "results", kHits);
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(env->GetArrayLength(static_cast<jarray>(hits)), 0);
  env->DeleteLocalRef(hits);
  for (const char* name : {"relatedWords", "queryWords", "topicNames"}) {
    // This fails for a null array as well as for a filled one, because Strings gives nullopt for
    // null.
    EXPECT_EQ(fields.Strings(results, name), std::vector<WString>{}) << name;
  }
  for (const char* name : {"query", "spellCorrected", "spellCorrectedNoMarkup"}) {
    EXPECT_EQ(fields.String(results, name), u"") << name;
  }
  // Unlike the arrays above, the topic arrays and the clusters are null when the set has none, so
  // Java code reading them has to allow for null.
  for (const char* name : {"topicsResults", "topicsSelected"}) {
    EXPECT_EQ(fields.Object(results, name, "[[Lcom/toveld/server/SearchResults$TopicInformation;"), nullptr) << name;
  }
  EXPECT_EQ(fields.Object(results, "clusters", "[[Ljava/lang/String;"), nullptr);
  env->DeleteLocalRef(results);
}

TEST(SearchResultConversionTest, HitsAttributesTopicsAndClustersKeepTheirValuesAndOrder) {
  JNIEnv* env = ServerClassesEnv();
  JavaFields fields(env);
  SearchResultSet set;
  set.numberOfResults = 42;
  ResultHit first;
  first.score = 0.75;
  first.hitCount = 3;
  // U+1F600 takes two UTF-16 units, a surrogate pair, so this passage also shows that both units
  // arrive in Java unchanged.
  first.passage = {u"first passage", u"second \U0001F600 passage"};
  // One attribute for each way a value converts. "12abc" as an integer keeps its leading digits
  // and gives 12. "soon" as a time has no number and gives the Date at 0. "-86400" is in seconds,
  // so the Date holds -86400 * 1000 = -86400000 milliseconds, a day before the epoch. "42" as a
  // string stays text although it looks like a number, and type 5 also becomes a String.
  first.attributes = {MakeRef<DocAttribute>(u"count", u"12abc", kAttributeInteger),
                      MakeRef<DocAttribute>(u"none", u"soon", kAttributeTime),
                      MakeRef<DocAttribute>(u"old", u"-86400", kAttributeTime),
                      MakeRef<DocAttribute>(u"title", u"42", kAttributeString),
                      MakeRef<DocAttribute>(u"odd", u"7", 5)};
  ResultHit second;
  second.score = 0.25;
  // The set receives copies of the hits, so `first` can still serve below as the expected side.
  set.results = {first, second};
  set.relatedWords = {u"pie"};
  set.queryWords = {u"apple", u"tart"};
  set.topicNames = {u"colour", u"size"};
  set.query = u"apple";
  set.spellCorrected = u"<span class='misspelling'>apple</span>";
  set.spellCorrectedNoMarkup = u"apple";
  // The empty second dimension checks that it comes out as an empty inner array, neither dropped
  // nor null. The clusters below do the same with an empty second cluster.
  set.topicsResults = {{TopicInformation(u"red", 1, 5), TopicInformation(u"green", 2, 3)}, {}};
  set.topicsSelected = {{TopicInformation(u"red", 1, 0)}, {TopicInformation(u"big", 3, 0)}};
  set.clusters = {{u"apple", u"pie"}, {}};

  jobject results = ConvertSearchResultsToJava(env, set);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(fields.Int(results, "numberOfResults"), 42);
  EXPECT_EQ(fields.Strings(results, "relatedWords"), set.relatedWords);
  EXPECT_EQ(fields.Strings(results, "queryWords"), set.queryWords);
  EXPECT_EQ(fields.Strings(results, "topicNames"), set.topicNames);
  EXPECT_EQ(fields.String(results, "query"), set.query);
  EXPECT_EQ(fields.String(results, "spellCorrected"), set.spellCorrected);
  EXPECT_EQ(fields.String(results, "spellCorrectedNoMarkup"), set.spellCorrectedNoMarkup);

  auto hits = static_cast<jobjectArray>(fields.Object(results, "results", kHits));
  ASSERT_EQ(env->GetArrayLength(hits), 2);
  jobject hit = env->GetObjectArrayElement(hits, 0);
  EXPECT_EQ(fields.Double(hit, "score"), 0.75);
  EXPECT_EQ(fields.Int(hit, "hitCount"), 3);
  EXPECT_EQ(fields.Strings(hit, "passage"), first.passage);
  auto attributes =
      static_cast<jobjectArray>(fields.Object(hit, "attributes", kAttributes));
  struct Expected {
    WStringView name;
    const char* className;
    jlong number;  // the Integer's int or the Date's milliseconds
    WStringView text;
  };
  // Rows stand in the order of first.attributes, since the loop uses one index for both. `number`
  // is compared only for the Integer and Date rows and `text` only for the String rows; in the
  // other rows they are fillers.
  const Expected expected[] = {{u"count", "java.lang.Integer", 12, u""},
                               {u"none", "java.util.Date", 0, u""},
                               {u"old", "java.util.Date", -86400000, u""},
                               {u"title", "java.lang.String", 0, u"42"},
                               {u"odd", "java.lang.String", 0, u"7"}};
  // Fatal, because the loop below reads exactly five elements.
  ASSERT_EQ(env->GetArrayLength(attributes), 5);
  for (jsize i = 0; i < 5; ++i) {
    const Expected& e = expected[i];
    jobject attribute = env->GetObjectArrayElement(attributes, i);
    EXPECT_EQ(fields.String(attribute, "name"), e.name);
    // The type number is passed on as it is, even the 5 whose value turns into a String.
    EXPECT_EQ(fields.Int(attribute, "type"), first.attributes[i]->type);
    jobject value = fields.Object(attribute, "value", "Ljava/lang/Object;");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(fields.ClassName(value), e.className) << i;
    const std::string className = e.className;
    if (className == "java.lang.Integer") {
      EXPECT_EQ(fields.NumberOf(value, "intValue", "()I"), e.number);
    } else if (className == "java.util.Date") {
      EXPECT_EQ(fields.NumberOf(value, "getTime", "()J"), e.number);
    } else {
      EXPECT_EQ(TextOf(env, value), e.text);
    }
    env->DeleteLocalRef(value);
    env->DeleteLocalRef(attribute);
  }
  env->DeleteLocalRef(attributes);
  env->DeleteLocalRef(hit);

  // The second hit: no passages, no attributes; empty arrays.
  hit = env->GetObjectArrayElement(hits, 1);
  EXPECT_EQ(fields.Double(hit, "score"), 0.25);
  EXPECT_EQ(fields.Strings(hit, "passage"), std::vector<WString>{});
  attributes =
      static_cast<jobjectArray>(fields.Object(hit, "attributes", kAttributes));
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(env->GetArrayLength(attributes), 0);
  env->DeleteLocalRef(attributes);
  env->DeleteLocalRef(hit);
  env->DeleteLocalRef(hits);

  // Topics: one inner array per dimension, an empty one included.
  auto topicTexts = [&](const char* name) {
    std::vector<std::vector<std::string>> dimensions;
    auto outer = static_cast<jobjectArray>(
        fields.Object(results, name, "[[Lcom/toveld/server/SearchResults$TopicInformation;"));
    EXPECT_NE(outer, nullptr) << name;
    // The lambda returns a value, so it can't use ASSERT; this return keeps a null array away from
    // GetArrayLength after the failure is recorded.
    if (outer == nullptr) return dimensions;
    for (jsize i = 0; i < env->GetArrayLength(outer); ++i) {
      auto inner = static_cast<jobjectArray>(env->GetObjectArrayElement(outer, i));
      // Added before the inner loop, so a dimension without topics still leaves an empty vector in
      // the result.
      dimensions.emplace_back();
      for (jsize j = 0; j < env->GetArrayLength(inner); ++j) {
        jobject topic = env->GetObjectArrayElement(inner, j);
        // Joins name, id and document count, so that TopicInformation(u"red", 1, 5) reads
        // "red/1/5" and a mismatch prints legibly.
        dimensions.back().push_back(ToUtf8String(fields.String(topic, "name")) + "/" +
                                    std::to_string(fields.Int(topic, "topicId")) + "/" +
                                    std::to_string(fields.Int(topic, "documentCount")));
        env->DeleteLocalRef(topic);
      }
      env->DeleteLocalRef(inner);
    }
    env->DeleteLocalRef(outer);
    return dimensions;
  };
  using Dimensions = std::vector<std::vector<std::string>>;
  // The parentheses around the braced value are needed: the preprocessor doesn't group by braces
  // and would split the macro's arguments at the commas inside.
  EXPECT_EQ(topicTexts("topicsResults"), (Dimensions{{"red/1/5", "green/2/3"}, {}}));
  EXPECT_EQ(topicTexts("topicsSelected"), (Dimensions{{"red/1/0"}, {"big/3/0"}}));

  auto clusters = static_cast<jobjectArray>(fields.Object(results, "clusters", "[[Ljava/lang/String;"));
  ASSERT_NE(clusters, nullptr);
  ASSERT_EQ(env->GetArrayLength(clusters), 2);
  for (jsize i = 0; i < 2; ++i) {
    auto words = static_cast<jobjectArray>(env->GetObjectArrayElement(clusters, i));
    EXPECT_EQ(fields.Elements(words), set.clusters[i]);
    env->DeleteLocalRef(words);
  }
  env->DeleteLocalRef(clusters);
  env->DeleteLocalRef(results);
}

// Every hit names its attributes with the same strings, and a hit's values
// of the same text are one string (as "__raw_url" mostly is "__url"), so
// that RMI writes each once; the texts read as before.
TEST(SearchResultConversionTest, HitsShareTheirAttributeNamesAndAHitItsEqualValues) {
  JNIEnv* env = ServerClassesEnv();
  JavaFields fields(env);
  SearchResultSet set;
  // Each round makes its own DocAttribute objects, so the two hits have separate names on the C++
  // side and any sharing found below comes from the conversion.
  for (const char16_t* url : {u"http://a/", u"http://b/"}) {
    ResultHit hit;
    hit.attributes = {MakeRef<DocAttribute>(u"__url", url, kAttributeString),
                      MakeRef<DocAttribute>(u"size", u"4", kAttributeInteger),
                      MakeRef<DocAttribute>(u"__raw_url", url, kAttributeString)};
    set.results.push_back(hit);
  }
  // Makes the second hit's two URLs differ while the first hit's stay equal. A conversion that
  // simply reused the "__url" value for "__raw_url", without comparing the texts, would pass on
  // the first hit and fail on this one.
  set.results[1].attributes[2]->value = u"http://c/";
  jobject results = ConvertSearchResultsToJava(env, set);
  ASSERT_NE(results, nullptr);
  auto hits = static_cast<jobjectArray>(fields.Object(results, "results", kHits));
  // [hit][attribute] name and value.
  jobject names[2][3];
  // The twelve references in both arrays stay alive past the loop, because the identity checks
  // compare across hits; the last loop of the test deletes them.
  jobject values[2][3];
  for (jsize h = 0; h < 2; ++h) {
    jobject hit = env->GetObjectArrayElement(hits, h);
    auto attributes = static_cast<jobjectArray>(fields.Object(hit, "attributes", kAttributes));
    for (jsize a = 0; a < 3; ++a) {
      jobject attribute = env->GetObjectArrayElement(attributes, a);
      EXPECT_EQ(fields.String(attribute, "name"), set.results[h].attributes[a]->name);
      // Fetched as an object in addition to the text check above, since String returns only a copy
      // of the units, which says nothing about identity.
      names[h][a] = fields.Object(attribute, "name", "Ljava/lang/String;");
      values[h][a] = fields.Object(attribute, "value", "Ljava/lang/Object;");
      env->DeleteLocalRef(attribute);
    }
    env->DeleteLocalRef(attributes);
    env->DeleteLocalRef(hit);
  }
  // Two local references to one object may be different handles, so comparing the pointers with ==
  // would not do.
  for (jsize a = 0; a < 3; ++a) EXPECT_TRUE(env->IsSameObject(names[0][a], names[1][a])) << a;
  EXPECT_TRUE(env->IsSameObject(values[0][0], values[0][2]));
  EXPECT_EQ(TextOf(env, values[1][0]), u"http://b/");
  EXPECT_EQ(TextOf(env, values[1][2]), u"http://c/");
  EXPECT_EQ(fields.NumberOf(values[1][1], "intValue", "()I"), 4);
  for (jsize h = 0; h < 2; ++h) {
    for (jsize a = 0; a < 3; ++a) {
      env->DeleteLocalRef(names[h][a]);
      env->DeleteLocalRef(values[h][a]);
    }
  }
  env->DeleteLocalRef(hits);
  env->DeleteLocalRef(results);
}

// Run only inside the check below, in a VM that checks JNI use.
TEST(SearchResultConversionTest, DISABLED_ManyHitsInAVmThatChecksJni) {
  // The DISABLED_ prefix keeps this test out of an ordinary run. It checks little itself: what
  // matters is what the VM prints during the conversion, which the test below reads.
  JNIEnv* env = ServerClassesEnv();
  SearchResultSet set;
  set.numberOfResults = 10000;
  ResultHit hit;
  hit.passage = {u"one", u"two"};
  hit.attributes = {MakeRef<DocAttribute>(u"size", u"3", kAttributeInteger),
                    MakeRef<DocAttribute>(u"title", u"text", kAttributeString)};
  set.results.assign(10000, hit);
  jobject results = ConvertSearchResultsToJava(env, set);
  ASSERT_NE(results, nullptr);
  env->DeleteLocalRef(results);
}

// A conversion's local references do not grow with its hits: the VM's
// JNI checks report no excess over a frame's capacity for 10,000 of them.
TEST(SearchResultConversionTest, LocalReferencesStayFewForManyHits) {
  // The VM reads JAVA_TOOL_OPTIONS when it is created, so the JNI checks need a new process. The
  // path names this process by its id because /proc/self, used in the shell that popen starts,
  // would no longer mean this binary. The filter selects just the one disabled test, which also
  // keeps the child from running this test and starting a child of its own. Standard error is
  // merged in so that its messages are captured too.
  const std::string command = "JAVA_TOOL_OPTIONS=-Xcheck:jni /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_also_run_disabled_tests "
                              "--gtest_filter=SearchResultConversionTest.DISABLED_ManyHitsInAVmThatChecksJni 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof buffer, child)) output.append(buffer, read);
  // Comes after the output is read to its end; a child still writing to a full pipe would
  // otherwise be left waiting. The value is the child's wait status, 0 for a normal exit with code
  // 0.
  EXPECT_EQ(pclose(child), 0) << output;
  // A filter that matches no test can also end with exit code 0. Requiring one passed test catches
  // that, for instance after the disabled test is renamed without changing the filter.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  // Looks for the word anywhere in the output, so a warning from the child about something else
  // fails the test too.
  EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
}

class CollectionSearchNativesTest : public ::testing::Test {
 protected:
  // The members are initialized before this body runs, so the manager tree is in place when the
  // collection is created. gtest builds a new fixture for each test, so each starts with its own
  // collection "Shop" without documents.
  CollectionSearchNativesTest() {
    collection_ = CollectionManager::Instance().CreateCollection(u"Shop", u"");
    wrapper_ = NewJavaCollection(env_, collection_);
  }
  ~CollectionSearchNativesTest() override {
    // Teardown runs from the outside in: the Java object releases the collection, then the fixture
    // drops its own reference, and only then is the manager destroyed. `tree_` outlives all three
    // steps, since members are destroyed after this body.
    env_->CallVoidMethod(wrapper_, MethodOf(env_, wrapper_, "release", "()V"));
    env_->DeleteLocalRef(wrapper_);
    collection_ = nullptr;
    CollectionManager::Destroy();
  }

  // Adds four documents whose URLs end in their index, 0 to 3. The first three contain a form of
  // "apple" and the last has none, which is why the searches below expect three hits. A failed
  // ASSERT leaves only this function, not the test that called it.
  void Fill() {
    const WString texts[] = {u"An apple pie for the table.", u"A green apple from the orchard.",
                             u"Apple trees and \U0001F34E apples.", u"Pears and plums."};
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(AddTo(*collection_, NewDocument(texts[i],
                                                u"http://shop.example/" + WidenLatin1(std::to_string(i)))),
                IndexManager::kAddAccepted);
    }
    // Follows the last add and precedes any search, as the tests query the collection straight
    // after Fill returns.
    collection_->Flush(false);
  }
  // A new Query with `text`; its other strings as given (null for none).
  jobject NewQuery(const std::optional<WString>& text, const std::optional<WString>& others) {
    // `others` goes into all three remaining strings alike, so two queries with the same text can
    // differ only in having empty strings or nulls there.
    jobject query = NewJavaObject(env_, "com/toveld/server/Query");
    jclass type = env_->GetObjectClass(query);
    auto set = [&](const char* name, const std::optional<WString>& value) {
      jstring javaValue = value ? WStringToJString(env_, *value) : nullptr;
      env_->SetObjectField(query, env_->GetFieldID(type, name, "Ljava/lang/String;"), javaValue);
      env_->DeleteLocalRef(javaValue);
    };
    set("query", text);
    for (const char* name : {"filters", "topicFilters", "sortAttribute"}) set(name, others);
    env_->DeleteLocalRef(type);
    return query;
  }
  jobject Search(jobject query, jint start, jint count) {
    jobject results =
        env_->CallObjectMethod(wrapper_, MethodOf(env_, wrapper_, "search", kSearch), query, start, count);
    // Taken directly after the call, since JNI allows few calls while an exception is pending.
    // Every search overwrites `thrown_`, with nullopt if nothing was thrown, so a test has to look
    // at it before searching again.
    thrown_ = TakeJavaException(env_);
    return results;
  }
  // The URLs of the hits' "__url" attribute, in order, for a search from
  // `start`.
  std::vector<WString> HitUrls(jobject query, jint start) {
    std::vector<WString> urls;
    // Asks for ten hits, more than the four documents Fill adds, so the count never shortens the
    // list and only `start` does.
    jobject results = Search(query, start, 10);
    // Without a result, the failure shows the Java exception's text, if there was one, and the
    // caller gets an empty list.
    EXPECT_NE(results, nullptr) << thrown_.value_or("");
    if (results == nullptr) return urls;
    auto hits = static_cast<jobjectArray>(fields_.Object(results, "results", kHits));
    for (jsize i = 0; i < env_->GetArrayLength(hits); ++i) {
      jobject hit = env_->GetObjectArrayElement(hits, i);
      auto attributes = static_cast<jobjectArray>(
          fields_.Object(hit, "attributes", kAttributes));
      for (jsize j = 0; j < env_->GetArrayLength(attributes); ++j) {
        jobject attribute = env_->GetObjectArrayElement(attributes, j);
        // Searches by name instead of relying on a position among the attributes. A hit without
        // "__url" adds nothing, so the list would then be shorter than the hits.
        if (fields_.String(attribute, "name") == u"__url") {
          jobject value = fields_.Object(attribute, "value", "Ljava/lang/Object;");
          urls.push_back(TextOf(env_, value));
          env_->DeleteLocalRef(value);
        }
        env_->DeleteLocalRef(attribute);
      }
      env_->DeleteLocalRef(attributes);
      env_->DeleteLocalRef(hit);
    }
    env_->DeleteLocalRef(hits);
    env_->DeleteLocalRef(results);
    return urls;
  }

  // The declaration order matters: `fields_` is built from `env_`, and `tree_` stands before
  // `collection_` so that it is created earlier and destroyed later.
  JNIEnv* env_ = ServerClassesEnv();
  JavaFields fields_{env_};
  ManagerTree tree_;
  Ref<Collection> collection_;
  jobject wrapper_ = nullptr;
  std::optional<std::string> thrown_;
};

TEST_F(CollectionSearchNativesTest, AnEmptyCollectionGivesNullAndANullQueryIsRefused) {
  jobject query = NewQuery(u"apple", u"");
  // Searching a collection without documents gives null and no exception. A search that merely
  // finds nothing in a filled collection gives a result object instead, as the "zebra" query in
  // the next test shows.
  EXPECT_EQ(Search(query, 1, 10), nullptr);
  EXPECT_EQ(thrown_, std::nullopt);

  const std::string refused = "com.toveld.server.ServerException: Query object cannot be null";
  EXPECT_EQ(Search(nullptr, 1, 10), nullptr);
  EXPECT_EQ(thrown_, refused);
  // Called without the Search helper, so `thrown_` keeps its earlier value and the exception is
  // taken directly below.
  EXPECT_EQ(env_->CallObjectMethod(wrapper_, MethodOf(env_, wrapper_, "searchXml", kSearchXml), nullptr, 1, 10),
            nullptr);
  EXPECT_EQ(TakeJavaException(env_), refused);

  // Related documents of the empty URL in an empty collection: nothing.
  jobject related = env_->CallObjectMethod(
      wrapper_,
      MethodOf(env_, wrapper_, "getRelatedDocuments", "(Ljava/lang/String;I)Lcom/toveld/server/SearchResults;"),
      nullptr, 5);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  ASSERT_NE(related, nullptr);
  EXPECT_EQ(fields_.Int(related, "numberOfResults"), 0);
  env_->DeleteLocalRef(related);
  env_->DeleteLocalRef(query);
}

TEST_F(CollectionSearchNativesTest, StartsBelowOneAndNullTextsSearchAsOneAndEmpty) {
  Fill();
  jobject withEmpty = NewQuery(u"apple", u"");
  jobject withNull = NewQuery(u"apple", std::nullopt);
  // The baseline for the comparisons below. They compare whole URL lists, so the order of the hits
  // has to agree as well as their number.
  const std::vector<WString> fromOne = HitUrls(withEmpty, 1);
  EXPECT_EQ(fromOne.size(), 3u);
  EXPECT_EQ(HitUrls(withNull, 1), fromOne);
  EXPECT_EQ(HitUrls(withEmpty, 0), fromOne);
  EXPECT_EQ(HitUrls(withEmpty, -5), fromOne);
  // Starts count from 1, so a start of 2 leaves out just the first hit: of three URLs, the last
  // two remain.
  EXPECT_EQ(HitUrls(withEmpty, 2), std::vector<WString>(fromOne.begin() + 1, fromOne.end()));

  // A search that finds nothing: a whole, empty result.
  jobject nothing = NewQuery(u"zebra", std::nullopt);
  jobject results = Search(nothing, 1, 10);
  ASSERT_NE(results, nullptr) << thrown_.value_or("");
  EXPECT_EQ(fields_.Int(results, "numberOfResults"), 0);
  jobject hits = fields_.Object(results, "results", kHits);
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(env_->GetArrayLength(static_cast<jarray>(hits)), 0);
  EXPECT_EQ(fields_.Strings(results, "relatedWords"), std::vector<WString>{});
  // The clusters are null even in this whole result, while the hits and related words are empty
  // arrays.
  EXPECT_EQ(fields_.Object(results, "clusters", "[[Ljava/lang/String;"), nullptr);
  for (jobject local : {hits, results, nothing, withNull, withEmpty}) env_->DeleteLocalRef(local);
}

TEST_F(CollectionSearchNativesTest, SearchXmlGivesTheCollectionsTextDecoded) {
  Fill();
  jobject query = NewQuery(u"apples", u"");
  QueryRequest request;
  // Only the text is set; the request's other fields keep their defaults, to match a Java query
  // whose other strings are empty.
  request.query = u"apples";
  std::string xml;
  collection_->SearchXml(request, 1, 10, xml);
  const WString expected = DecodeUtf8Strict(xml);
  // Makes sure the sample is worth comparing: U+1F34E takes four bytes in UTF-8 and a surrogate
  // pair in UTF-16. JNI's own NewStringUTF expects a modified UTF-8 that encodes such characters
  // differently, so plain ASCII text would not reveal a wrong conversion.
  ASSERT_NE(expected.find(u"\U0001F34E"), WString::npos) << xml;

  // Starts at 0 while the direct call above starts at 1, so equal texts also show that searchXml
  // raises a start below one to one.
  jobject text = env_->CallObjectMethod(wrapper_, MethodOf(env_, wrapper_, "searchXml", kSearchXml), query, 0, 10);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(TextOf(env_, text), expected);
  env_->DeleteLocalRef(text);
  env_->DeleteLocalRef(query);
}

}  // namespace
}  // namespace Toveld
