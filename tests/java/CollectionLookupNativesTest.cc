// The CollectionImpl natives that declare, describe and remove attributes,
// list a dimension's values, remove documents, add partitions, and look up
// index terms and document summaries, called from Java on a collection of
// a running collection manager.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "collections/CollectionManager.h"
#include "index/partition/IndexManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "server/java/CollectionNatives.h"
#include "tests/java/support/JavaCalls.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/support/AddTo.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::AddTo;
using Testing::JavaCalls;
using Testing::ManagerTree;
using Testing::NewDocument;

// The JNI descriptor of the full addAttribute: name and search name, the int type, then five
// booleans in the order searchable, sortable, returned with results, tokenized, dimension. Nothing
// at compile time ties the arguments to this string, so a caller must pass them in exactly this
// order and width.
constexpr char kFullAdd[] = "(Ljava/lang/String;Ljava/lang/String;IZZZZZ)V";
constexpr char kGetAttribute[] = "(Ljava/lang/String;)Lcom/toveld/server/AttributeInformation;";
constexpr char kTexts[] = "(Ljava/lang/String;)[Ljava/lang/String;";
constexpr char kTextsWithInt[] = "(Ljava/lang/String;I)[Ljava/lang/String;";

// Builds a manager with one collection, "Shop", and a Java wrapper for it. `tree_` is a member, so
// it exists before the constructor body first asks for the manager and outlives the Destroy in the
// destructor.
class CollectionLookupNativesTest : public ::testing::Test {
 protected:
  CollectionLookupNativesTest() {
    // The helpers below hand out local references and do not delete them. They all land in this
    // frame and go together at the matching PopLocalFrame.
    env_->PushLocalFrame(256);
    collection_ = CollectionManager::Instance().CreateCollection(u"Shop", u"");
    wrapper_ = NewJavaCollection(env_, collection_);
  }
  ~CollectionLookupNativesTest() override {
    // The order matters: the wrapper gives up its collection, then the fixture drops its own
    // reference, and after that the manager is destroyed. The frame is popped last because
    // `wrapper_` is itself a local reference inside it.
    java_.Void(wrapper_, "release", "()V");
    collection_ = nullptr;
    CollectionManager::Destroy();
    env_->PopLocalFrame(nullptr);
  }

  jobject Attribute(const WString& name) {
    return java_.Object(wrapper_, "getAttribute", kGetAttribute, java_.String(name));
  }
  // Calls a native that returns a String array. A null array becomes nullopt, so a failed call can
  // be told from one that found nothing. `signature` must agree with `number`: kTexts without it,
  // kTextsWithInt with it.
  std::optional<std::vector<WString>> Texts(const char* native, const char* signature, const WString& text,
                                            std::optional<jint> number = std::nullopt) {
    jobject array = number ? java_.Object(wrapper_, native, signature, java_.String(text), *number)
                           : java_.Object(wrapper_, native, signature, java_.String(text));
    if (array == nullptr) return std::nullopt;
    return java_.Strings(array);
  }

  ManagerTree tree_;
  // Declared before `java_`, which is initialised from it; members are initialised in the order of
  // their declaration.
  JNIEnv* env_ = ServerClassesEnv();
  JavaCalls java_{env_};
  Ref<Collection> collection_;
  jobject wrapper_ = nullptr;
};

TEST_F(CollectionLookupNativesTest, AttributesAreDeclaredAndDescribed) {
  // The full form: with `searchable`, a missing search name is the name;
  // without it the search name given is dropped (the collection then uses
  // the name).
  const struct {
    const char16_t* name;
    // nullopt and the empty string are separate cases of a missing search name: "author" has the
    // first and "pages" the second, and both are expected to end up with their own name.
    std::optional<WString> searchName;
    bool searchable;
    jint type;
    bool sortable;
    bool returned;
    bool tokenized;
    const char16_t* expectedSearchName;
  } cases[] = {
      {u"author", std::nullopt, true, 0, true, true, false, u"author"},
      {u"pages", u"", true, 1, false, true, false, u"pages"},
      {u"colour", u"hue", true, 0, false, false, true, u"hue"},
      {u"printed", u"when", false, 2, true, false, false, u"printed"},
  };
  for (const auto& c : cases) {
    java_.Void(wrapper_, "addAttribute", kFullAdd, java_.String(c.name), java_.String(c.searchName), c.type,
               jboolean{c.searchable}, jboolean{c.sortable}, jboolean{c.returned}, jboolean{c.tokenized},
               jboolean{0});
    // `thrown` describes the latest call: further down, a call that succeeds finds it empty again
    // after one that failed.
    ASSERT_FALSE(java_.thrown) << *java_.thrown;
    jobject info = Attribute(c.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(java_.StringField(info, "name"), c.name);
    EXPECT_EQ(java_.StringField(info, "searchName"), c.expectedSearchName);
    // True in all four rows, even for "printed", which passed searchable as 0. What is read back
    // is therefore not simply the flag that was passed.
    EXPECT_TRUE(java_.BooleanField(info, "searchable"));
    EXPECT_EQ(java_.IntField(info, "type"), c.type);
    EXPECT_EQ(java_.BooleanField(info, "sortable"), c.sortable);
    EXPECT_EQ(java_.BooleanField(info, "returnedWithResults"), c.returned);
    EXPECT_EQ(java_.BooleanField(info, "tokenized"), c.tokenized);
    EXPECT_EQ(java_.IntField(info, "topicId"), 0);
  }

  // The name-only form: a string returned with results and nothing else.
  java_.Void(wrapper_, "addAttribute", "(Ljava/lang/String;)V", java_.String(u"note"));
  jobject note = Attribute(u"note");
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(java_.BooleanField(note, "searchable"));
  EXPECT_TRUE(java_.BooleanField(note, "returnedWithResults"));
  EXPECT_FALSE(java_.BooleanField(note, "sortable"));
  EXPECT_FALSE(java_.BooleanField(note, "tokenized"));
  EXPECT_EQ(java_.IntField(note, "type"), 0);

  // A dimension reports its number.
  java_.Void(wrapper_, "addAttribute", kFullAdd, java_.String(u"shelf"), java_.String(std::nullopt), jint{0},
             jboolean{1}, jboolean{0}, jboolean{1}, jboolean{0}, jboolean{1});
  jobject shelf = Attribute(u"shelf");
  ASSERT_NE(shelf, nullptr);
  EXPECT_EQ(java_.IntField(shelf, "topicId"), collection_->GetAttribute(u"shelf")->dimension);
  // Dimension numbers start at 1, which leaves 0 to mean that an attribute is no dimension, as
  // checked in the loop above.
  EXPECT_GE(java_.IntField(shelf, "topicId"), 1);
  // A dimension that no document has used yet gives an empty list and no exception, unlike the
  // nullopt of the failures below.
  EXPECT_EQ(Texts("getValuesForAttribute", kTexts, u"shelf"), std::vector<WString>{});
  EXPECT_FALSE(java_.thrown);

  // Unknown names and an attribute that is no dimension.
  EXPECT_EQ(Attribute(u"nothing"), nullptr);
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorNoSuchAttribute, u"nothing").message));
  EXPECT_EQ(Texts("getValuesForAttribute", kTexts, u"nothing"), std::nullopt);
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorNoSuchAttribute, u"nothing").message));
  // "note" exists, so the lookup of the name succeeds, and the refusal carries a different error
  // code from that of an unknown name.
  EXPECT_EQ(Texts("getValuesForAttribute", kTexts, u"note"), std::nullopt);
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorNotADimension, u"note").message));

  java_.Void(wrapper_, "deleteAttribute", "(Ljava/lang/String;)V", java_.String(u"note"));
  EXPECT_FALSE(java_.thrown);
  EXPECT_EQ(Attribute(u"note"), nullptr);
  EXPECT_EQ(java_.thrown, JavaCalls::ServerException(ServerRuntimeError(kErrorNoSuchAttribute, u"note").message));
}

TEST_F(CollectionLookupNativesTest, LookupsDocumentsAndPartitions) {
  const WString texts[] = {u"An apple pie for the table. It is warm and sweet.", u"Pears and plums in a bowl."};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(AddTo(*collection_, NewDocument(texts[i], u"http://shop.example/" + WidenLatin1(std::to_string(i)))),
              IndexManager::kAddAccepted);
  }
  // AddTo reports just that a document was accepted. The flush waits for the adds to finish, so
  // that the lookups below see both documents.
  collection_->Flush(false);

  EXPECT_EQ(Texts("getWildcards", kTextsWithInt, u"zzq*", 10), std::vector<WString>{});
  EXPECT_EQ(Texts("getWildcards", kTextsWithInt, u"appl*", 10), (std::vector<WString>{u"appl", u"apple"}));
  // The number is a limit. "plums" in the second text also starts with p, but it sorts after "pie"
  // and falls outside the first three. In the line above, "appl" is listed beside "apple" although
  // neither text contains it as a word.
  EXPECT_EQ(Texts("getWildcards", kTextsWithInt, u"p*", 3), (std::vector<WString>{u"pear", u"pears", u"pie"}));

  std::vector<WString> summary;
  collection_->GetDocumentSummary(u"http://shop.example/0", 100, summary);
  // Guards the next comparison, which would prove little if both sides were empty. The expected
  // lines come from the collection itself, so the test does not depend on how a summary is worded.
  ASSERT_FALSE(summary.empty());
  EXPECT_EQ(Texts("getDocumentSummary", kTextsWithInt, u"http://shop.example/0", 100), summary);
  EXPECT_EQ(Texts("getDocumentSummary", kTextsWithInt, u"http://shop.example/none", 100), std::vector<WString>{});

  java_.Void(wrapper_, "removeDocument", "(Ljava/lang/String;)V", java_.String(u"http://shop.example/1"));
  EXPECT_FALSE(java_.thrown);
  collection_->Flush(false);
  EXPECT_EQ(collection_->GetNumberOfDocuments(0), 1);

  TempFolder partition;
  // The collection starts with one partition, so this one makes two. The folder "second" lies
  // under the temporary folder and is not created here beforehand.
  java_.Void(wrapper_, "addPartition", "(Ljava/lang/String;)V", java_.String(partition.WidePath() + u"/second"));
  EXPECT_FALSE(java_.thrown);
  EXPECT_EQ(collection_->GetNumberOfPartitions(), 2);
  java_.Void(wrapper_, "addPartition", "(Ljava/lang/String;)V", java_.String(u"../../x"));
  EXPECT_EQ(java_.thrown,
            JavaCalls::ServerException(u"The partition folder ../../x is not an absolute path"));
  // The refused relative path must leave the list of partitions as it was.
  EXPECT_EQ(collection_->GetNumberOfPartitions(), 2);
}

}  // namespace
}  // namespace Toveld
