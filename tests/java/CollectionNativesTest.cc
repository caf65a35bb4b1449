// The CollectionImpl natives that read and change a collection's settings,
// change its state, build and apply delta packages, list its crawlers,
// partitions and attributes and report its languages and statistics,
// called from Java on collections of a running collection manager.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "collections/CollectionImpl.h"
#include "collections/CollectionManager.h"
#include "collections/packages/CollectionDelta.h"
#include "index/partition/IndexManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionNatives.h"
#include "tests/java/support/JavaCalls.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/support/AddTo.h"
#include "tests/support/GatedDocument.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/ThreadProbe.h"

namespace Toveld {
namespace {

using Testing::JavaCalls;

using Testing::AddTo;
using Testing::ManagerTree;
using Testing::NewDocument;

// The native exported as "Java_com_toveld_server_CollectionImpl_<name>".
template <typename Function>
Function* Native(const std::string& name) {
  // A null file name gives a handle for the running program itself, so the native must be visible
  // among its dynamic symbols. dlsym gives null if it is not, and the cast can't check that
  // `Function` matches the native's real parameters.
  void* self = dlopen(nullptr, RTLD_NOW);
  return reinterpret_cast<Function*>(dlsym(self, ("Java_com_toveld_server_CollectionImpl_" + name).c_str()));
}

// Holds one collection, "Books", both directly and through a Java wrapper, so a test can change it
// on one side and check it on the other. The Call helpers leave the exception of their call, or
// nullopt, in `thrown_`.
class CollectionNativesTest : public ::testing::Test {
 protected:
  CollectionNativesTest() {
    collection_ = manager().CreateCollection(u"Books", u"");
    wrapper_ = NewJavaCollection(env_, collection_);
  }
  ~CollectionNativesTest() override {
    // The wrapper and the fixture's reference both let go of the collection before the manager is
    // destroyed. Tests that replace `wrapper_` and `collection_` must leave valid ones behind for
    // this.
    Release(wrapper_);
    env_->DeleteLocalRef(wrapper_);
    collection_ = nullptr;
    CollectionManager::Destroy();
  }

  CollectionManagerImpl& manager() { return CollectionManager::Instance(); }
  jmethodID Method(jobject object, const char* name, const char* signature) {
    return MethodOf(env_, object, name, signature);
  }
  // The value means something just when `thrown_` is empty: on a released wrapper, getStatus comes
  // back as 0 together with an exception.
  jint CallInt(jobject wrapper, const char* name) {
    const jint value = env_->CallIntMethod(wrapper, Method(wrapper, name, "()I"));
    thrown_ = TakeJavaException(env_);
    return value;
  }
  bool CallBoolean(jobject wrapper, const char* name) {
    const jboolean value = env_->CallBooleanMethod(wrapper, Method(wrapper, name, "()Z"));
    thrown_ = TakeJavaException(env_);
    // Turns whatever byte came back into a bool. A test that cares about the exact byte has to
    // call the method itself, as the settings test does.
    return value != 0;
  }
  void CallVoid(jobject wrapper, const char* name) {
    env_->CallVoidMethod(wrapper, Method(wrapper, name, "()V"));
    thrown_ = TakeJavaException(env_);
  }
  // Returns a local reference, which the caller deletes when done with it.
  jobject CallObject(jobject wrapper, const char* name, const char* signature) {
    jobject value = env_->CallObjectMethod(wrapper, Method(wrapper, name, signature));
    thrown_ = TakeJavaException(env_);
    return value;
  }
  WString Description(jobject wrapper) {
    jobject text = CallObject(wrapper, "getDescription", "()Ljava/lang/String;");
    const WString units = TextOf(env_, text);
    env_->DeleteLocalRef(text);
    return units;
  }
  void SetDescription(jobject wrapper, const std::optional<WString>& text) {
    jstring javaText = text ? WStringToJString(env_, *text) : nullptr;
    env_->CallVoidMethod(wrapper, Method(wrapper, "setDescription", "(Ljava/lang/String;)V"), javaText);
    thrown_ = TakeJavaException(env_);
    env_->DeleteLocalRef(javaText);
  }
  // Does not take an exception itself; a test that wants to know whether a release threw calls
  // TakeJavaException afterwards.
  void Release(jobject wrapper) { env_->CallVoidMethod(wrapper, Method(wrapper, "release", "()V")); }
  jobject NewDate(jlong milliseconds) {
    jclass type = env_->FindClass("java/util/Date");
    jobject date = env_->NewObject(type, env_->GetMethodID(type, "<init>", "(J)V"), milliseconds);
    env_->DeleteLocalRef(type);
    return date;
  }
  jlong MillisecondsOf(jobject date) {
    jclass type = env_->GetObjectClass(date);
    const jlong milliseconds = env_->CallLongMethod(date, env_->GetMethodID(type, "getTime", "()J"));
    env_->DeleteLocalRef(type);
    return milliseconds;
  }
  // `since` may be null, which is one of the failures under test. The status is returned and the
  // exception kept in `thrown_`, because a failure is expected to show in the first and not in the
  // second.
  jint BuildDelta(jobject since, const WString& path) {
    jstring javaPath = WStringToJString(env_, path);
    const jint result = env_->CallIntMethod(
        wrapper_, Method(wrapper_, "buildCollectionDelta", "(Ljava/util/Date;Ljava/lang/String;)I"), since, javaPath);
    thrown_ = TakeJavaException(env_);
    env_->DeleteLocalRef(javaPath);
    return result;
  }
  // The int, boolean, String or Date field `name` of a record.
  jint IntField(jobject record, const char* name) {
    jclass type = env_->GetObjectClass(record);
    const jint value = env_->GetIntField(record, env_->GetFieldID(type, name, "I"));
    // Deleted after the field has been read, because the class reference is needed to find the
    // field.
    env_->DeleteLocalRef(type);
    return value;
  }
  bool BooleanField(jobject record, const char* name) {
    jclass type = env_->GetObjectClass(record);
    const jboolean value = env_->GetBooleanField(record, env_->GetFieldID(type, name, "Z"));
    env_->DeleteLocalRef(type);
    return value != 0;
  }
  WString StringField(jobject record, const char* name) {
    jclass type = env_->GetObjectClass(record);
    jobject text = env_->GetObjectField(record, env_->GetFieldID(type, name, "Ljava/lang/String;"));
    env_->DeleteLocalRef(type);
    const WString units = TextOf(env_, text);
    env_->DeleteLocalRef(text);
    return units;
  }
  jlong DateField(jobject record, const char* name) {
    jclass type = env_->GetObjectClass(record);
    jobject date = env_->GetObjectField(record, env_->GetFieldID(type, name, "Ljava/util/Date;"));
    env_->DeleteLocalRef(type);
    EXPECT_NE(date, nullptr) << name;
    // A missing date is recorded as a failure and returned as -1, so that it can't pass for 0,
    // which here is the valid date of something that has not happened yet.
    const jlong milliseconds = date == nullptr ? -1 : MillisecondsOf(date);
    env_->DeleteLocalRef(date);
    return milliseconds;
  }
  void AddBook(const WString& text, const WString& url, int32_t language) {
    Document* document = NewDocument(text, url);
    document->SetLanguage(language);
    // ASSERT_EQ returns from this helper alone. The test that called it goes on, with the failure
    // recorded.
    ASSERT_EQ(AddTo(*collection_, document), IndexManager::kAddAccepted);
  }

  JNIEnv* env_ = ServerClassesEnv();
  ManagerTree tree_;
  Ref<Collection> collection_;
  jobject wrapper_ = nullptr;
  std::optional<std::string> thrown_;
};

TEST_F(CollectionNativesTest, SettingsRoundTripThroughTheSettingsFile) {
  struct IntSetting {
    const char* name;
    jint value;
  };
  // The names carry no prefix: "set" is added to find the native and "get" to find the Java method
  // that reads the value back.
  const IntSetting ints[] = {{"LogLevel", 3},          {"MaxSearchThreads", 7},  {"ExtraDataSize", 4},
                             {"MinPassageLength", 30}, {"MaxPassageLength", 250}};
  const char* booleans[] = {"WantRelatedWords", "AutoRelatedFeedback",     "UsesSentences",
                            "IndexNoiseWords",  "AllowDuplicateDocuments", "SaveDeltaInformation",
                            "AllowEstimatedResultCount", "ReadOnly"};
  std::vector<bool> before;
  // Read before anything is changed, because the expected values are the opposite of these,
  // whatever the defaults are.
  for (const char* name : booleans) before.push_back(CallBoolean(wrapper_, ("get" + std::string(name)).c_str()));

  for (const IntSetting& s : ints) {
    // Called through its exported symbol and not through a Java method, so the native receives
    // precisely the value given here. For the flags below this allows a byte other than 0 and 1.
    Native<void(JNIEnv*, jobject, jint)>("set" + std::string(s.name))(env_, wrapper_, s.value);
    EXPECT_EQ(TakeJavaException(env_), std::nullopt) << s.name;
  }
  // Any nonzero byte is true; each flag is flipped from its default so
  // the round trip shows. ReadOnly goes last: it refuses later changes.
  for (size_t i = 0; i < std::size(booleans); ++i) {
    Native<void(JNIEnv*, jobject, jboolean)>("set" + std::string(booleans[i]))(env_, wrapper_,
                                                                                 before[i] ? 0 : 7);
    EXPECT_EQ(TakeJavaException(env_), std::nullopt) << booleans[i];
  }
  // Set after ReadOnly was flipped, and still expected to go through without an exception.
  SetDescription(wrapper_, u"Old books");
  EXPECT_EQ(thrown_, std::nullopt);

  // A second wrapper of the same collection, and the collection as a new
  // manager reads it from its settings file.
  auto check = [&](jobject wrapper, const char* when) {
    for (const IntSetting& s : ints) {
      EXPECT_EQ(CallInt(wrapper, ("get" + std::string(s.name)).c_str()), s.value) << s.name << " " << when;
    }
    for (size_t i = 0; i < std::size(booleans); ++i) {
      // Read as the raw byte and compared with 1, not merely tested for being nonzero: a flag set
      // with 7 must come back as 1.
      const jboolean value = env_->CallBooleanMethod(
          wrapper, Method(wrapper, ("get" + std::string(booleans[i])).c_str(), "()Z"));
      EXPECT_EQ(value, before[i] ? 0 : 1) << booleans[i] << " " << when;
    }
    EXPECT_EQ(Description(wrapper), u"Old books") << when;
  };
  jobject second = NewJavaCollection(env_, manager().GetCollection(u"Books"));
  check(second, "second wrapper");
  Release(second);
  env_->DeleteLocalRef(second);

  // Both holders let go of the collection before the manager is destroyed, so the one read next
  // comes from the settings file and not from an object still in memory. manager() then starts a
  // new manager.
  Release(wrapper_);
  collection_ = nullptr;
  CollectionManager::Destroy();
  collection_ = manager().GetCollection(u"Books");
  env_->DeleteLocalRef(wrapper_);
  // The new wrapper takes the place of the old one, so the destructor releases the one that
  // belongs to the new manager.
  wrapper_ = NewJavaCollection(env_, collection_);
  check(wrapper_, "reopened");
}

TEST_F(CollectionNativesTest, IdentityDescriptionAndDocumentCount) {
  jobject name = CallObject(wrapper_, "getName", "()Ljava/lang/String;");
  EXPECT_EQ(TextOf(env_, name), u"Books");
  env_->DeleteLocalRef(name);
  jobject path = CallObject(wrapper_, "getPath", "()Ljava/lang/String;");
  EXPECT_EQ(TextOf(env_, path), collection_->GetPath());
  env_->DeleteLocalRef(path);

  for (const std::optional<WString>& empty : {std::optional<WString>(), std::optional<WString>(u"")}) {
    // Set to some text first, so that clearing it is visible. Null and the empty string must both
    // leave an empty description.
    SetDescription(wrapper_, u"something");
    SetDescription(wrapper_, empty);
    EXPECT_EQ(thrown_, std::nullopt);
    EXPECT_EQ(Description(wrapper_), u"");
    EXPECT_EQ(collection_->GetDescription(), u"");
  }

  AddBook(u"The old man and the sea.", u"http://books.example/en", 0);
  AddBook(u"Le vieil homme et la mer.", u"http://books.example/fr", 1);
  collection_->Flush(false);
  // The two documents have different languages, and the count covers both.
  EXPECT_EQ(CallInt(wrapper_, "getNumberOfDocuments"), 2);
}

TEST_F(CollectionNativesTest, StateChangesAndTheirErrors) {
  EXPECT_EQ(CallInt(wrapper_, "getStatus"), COLLECTION_CLOSED);
  jobject date = CallObject(wrapper_, "getLastDocumentModificationTime", "()Ljava/util/Date;");
  ASSERT_NE(date, nullptr) << thrown_.value_or("");
  // A collection without documents reports the date 0, not null.
  EXPECT_EQ(MillisecondsOf(date), 0);
  env_->DeleteLocalRef(date);

  // A flush waiting for an add held at its gate keeps the collection in
  // use, so a disable is pending until the flush leaves.
  auto gate = std::make_shared<Testing::DocumentGate>();
  ASSERT_EQ(collection_->AddDocument(new Testing::GatedDocument(NewDocument(u"Held.", u"http://held/"), gate)),
            IndexManager::kAddAccepted);
  // The add must have reached the gate before the flush starts; otherwise the flush might find
  // nothing to wait for.
  ASSERT_TRUE(gate->WaitEntered(1));
  ThreadProbe probe;
  std::thread flush([&] {
    probe.Arrive();
    collection_->Flush(false);
  });
  // Waits until the flush thread is really blocked. A disable that came before the flush had the
  // collection in use could take effect at once, and the pending state would not be seen.
  ASSERT_TRUE(probe.WaitUntilBlocked());
  CallVoid(wrapper_, "disableCollection");
  EXPECT_EQ(thrown_, std::nullopt);
  // Kept aside and compared after the gate is open and the thread has been joined, so the blocked
  // flush is let go before any check is made.
  const jint pending = CallInt(wrapper_, "getStatus");
  gate->Open();
  flush.join();
  EXPECT_EQ(pending, COLLECTION_DISABLE_PENDING);
  EXPECT_EQ(CallInt(wrapper_, "getStatus"), COLLECTION_DISABLED);

  // An operation on a disabled collection: the collection's error.
  CallVoid(wrapper_, "purgeCollection");
  // The purge is refused with the error that carries the collection's name, and enabling it again
  // brings it back to closed, the status it began with.
  EXPECT_EQ(thrown_, JavaCalls::ServerException(ServerRuntimeError(2, u"Books").message));

  CallVoid(wrapper_, "enableCollection");
  EXPECT_EQ(thrown_, std::nullopt);
  EXPECT_EQ(CallInt(wrapper_, "getStatus"), COLLECTION_CLOSED);

  // After its release the wrapper reaches nothing; a second release does
  // nothing either.
  jobject other = NewJavaCollection(env_, collection_);
  Release(other);
  Release(other);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  // The call returns 0 as well as throwing, so the exception is what marks the result as invalid.
  EXPECT_EQ(CallInt(other, "getStatus"), 0);
  EXPECT_EQ(thrown_, JavaCalls::ServerException(ServerRuntimeError(kErrorReleasedJavaCollection).message));
  env_->DeleteLocalRef(other);

  for (const auto& [name, signature] :
       {std::pair{"getCollectionStatistics", "()Lcom/toveld/server/CollectionStatistics;"},
        std::pair{"getLanguages", "()[I"}, std::pair{"getNumberOfDocumentsInEachLanguage", "()[I"}}) {
    // A fresh wrapper for each native, released before the call. Natives that return an object
    // must give null along with the exception.
    other = NewJavaCollection(env_, collection_);
    Release(other);
    EXPECT_EQ(CallObject(other, name, signature), nullptr) << name;
    EXPECT_EQ(thrown_, JavaCalls::ServerException(ServerRuntimeError(kErrorReleasedJavaCollection).message)) << name;
    env_->DeleteLocalRef(other);
  }
}

// The collection's own delete leaves what the manager's leaves: the
// collection unlisted in collection.dat, so that the next start does not
// look for its folder, and the "deleted" line, under the name it was
// listed by. A second delete of it is the deleted collection's error.
TEST_F(CollectionNativesTest, DeleteThroughTheCollectionUnlistsItAsTheManagersDeleteDoes) {
  // Renamed first, so that the log line and the error can be checked for the name in use at the
  // time of the delete and not the name it was created with.
  manager().RenameCollection(u"Books", u"EmptyT");
  // Taken before the delete, while the folder still exists, so that its disappearance can be
  // checked afterwards.
  const WString folder = collection_->GetPath();
  CallVoid(wrapper_, "deleteCollection");
  EXPECT_EQ(thrown_, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(ToUtf8String(folder)));
  EXPECT_FALSE(manager().CollectionExists(u"EmptyT"));
  EXPECT_TRUE(tree_.Listed().entries.empty());
  EXPECT_NE(tree_.GeneralLogLines().find("Collection EmptyT deleted\n"), std::string::npos)
      << tree_.GeneralLogLines();
  // The wrapper still holds the collection object after the delete, so the second call reaches it
  // and gets the error for a deleted collection, not the one for a released wrapper.
  CallVoid(wrapper_, "deleteCollection");
  EXPECT_EQ(thrown_, JavaCalls::ServerException(ServerRuntimeError(kErrorCollectionDeleted, u"EmptyT").message));
  EXPECT_EQ(CallInt(wrapper_, "getStatus"), COLLECTION_DISABLED);

  // The next start.
  Release(wrapper_);
  collection_ = nullptr;
  CollectionManager::Destroy();
  // The log as it stands before the new manager starts. Its length is used below to cut off the
  // old lines, so that just those written by the new start are searched for the error.
  const std::string log = tree_.GeneralLogLines();
  // This call starts the new manager, which reads the list of collections; the log check must come
  // after it.
  EXPECT_EQ(manager().GetNumberOfCollections(), 0);
  EXPECT_EQ(tree_.GeneralLogLines().substr(log.size()).find("Error reading collection"), std::string::npos);
}

TEST_F(CollectionNativesTest, LanguagesAndStatisticsReportTheLiveDocuments) {
  const auto ints = [&](const char* name) {
    auto array = static_cast<jintArray>(CallObject(wrapper_, name, "()[I"));
    EXPECT_EQ(thrown_, std::nullopt) << name;
    std::vector<jint> values;
    // A null array becomes the single value -1, which no comparison below expects, so it can't be
    // mistaken for the empty list of a collection without documents.
    if (array == nullptr) return std::vector<jint>{-1};
    values.resize(static_cast<size_t>(env_->GetArrayLength(array)));
    env_->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    env_->DeleteLocalRef(array);
    return values;
  };
  struct Statistics {
    jint documents, partitions, segments;
    jlong indexSize, lastModification, lastCrawl;
  };
  const auto statistics = [&] {
    jobject record = CallObject(wrapper_, "getCollectionStatistics", "()Lcom/toveld/server/CollectionStatistics;");
    EXPECT_EQ(thrown_, std::nullopt);
    // All figures become -1 if there is no record, so the comparisons below fail instead of
    // reading through a null reference.
    if (record == nullptr) return Statistics{-1, -1, -1, -1, -1, -1};
    jclass type = env_->GetObjectClass(record);
    const jlong indexSize = env_->GetLongField(record, env_->GetFieldID(type, "indexSize", "J"));
    env_->DeleteLocalRef(type);
    const Statistics figures{IntField(record, "numberOfDocuments"),    IntField(record, "numberOfPartitions"),
                             IntField(record, "numberOfSegments"),     indexSize,
                             DateField(record, "lastDocumentModificationTime"), DateField(record, "lastCrawlTime")};
    env_->DeleteLocalRef(record);
    return figures;
  };
  using Ints = std::vector<jint>;

  EXPECT_EQ(ints("getLanguages"), Ints{});
  EXPECT_EQ(ints("getNumberOfDocumentsInEachLanguage"), Ints{});
  const Statistics empty = statistics();
  EXPECT_EQ(empty.documents, 0);
  // A new collection already has its first partition, but no segments until documents are flushed.
  EXPECT_EQ(empty.partitions, 1);
  EXPECT_EQ(empty.segments, 0);
  EXPECT_EQ(empty.lastModification, 0);
  EXPECT_EQ(empty.lastCrawl, 0);

  // English, French twice, German and a number beyond the table's, whose
  // term sorts before "2" as text; over two partitions.
  collection_->AddPartition(tree_.Child("second"));
  AddBook(u"The old man and the sea.", u"http://books.example/en", 0);
  AddBook(u"Le vieil homme et la mer.", u"http://books.example/fr", 1);
  AddBook(u"Vingt mille lieues sous les mers.", u"http://books.example/fr2", 1);
  AddBook(u"Der alte Mann und das Meer.", u"http://books.example/de", 3);
  AddBook(u"Some other text.", u"http://books.example/x", 12);
  collection_->Flush(false);
  // The languages come in the order of their numbers. Sorted as text, 12 would stand before 3.
  EXPECT_EQ(ints("getLanguages"), (Ints{0, 1, 3, 12}));
  // The counts run parallel to the languages above: one document for 0, two for 1, one for 3 and
  // one for 12, which makes the five documents checked next.
  EXPECT_EQ(ints("getNumberOfDocumentsInEachLanguage"), (Ints{1, 2, 1, 1}));
  const Statistics full = statistics();
  EXPECT_EQ(full.documents, 5);
  EXPECT_EQ(full.partitions, 2);
  std::vector<PartitionInformation> partitions;
  collection_->GetListOfPartitions(partitions);
  // The segment count is the sum over both partitions. It is compared with the collection's own
  // list, because how the documents spread over the partitions is not fixed here.
  EXPECT_EQ(full.segments, partitions[0].numberOfSegments + partitions[1].numberOfSegments);
  EXPECT_GT(full.segments, 0);
  // The index's files alone count, whatever else shares its first folder
  // (the collection's log, settings and crawl states).
  uint64_t indexFiles = 0;
  for (const PartitionInformation& partition : partitions) {
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8String(partition.location))) {
      // Adds up the files whose whole name is "en0segments" or is "en", a number, a dot and
      // something more. A file such as Books.log in the same folder matches neither and is left
      // out.
      const std::string name = entry.path().filename().string();
      if (name == "en0segments" || std::regex_match(name, std::regex("en[0-9]+\\..+"))) indexFiles += entry.file_size();
    }
  }
  // Makes sure that files were really found. With a wrong pattern the sum would be 0, and the
  // cause would be harder to see from the comparison alone.
  EXPECT_GT(indexFiles, 1000u);
  EXPECT_EQ(full.indexSize, static_cast<jlong>(indexFiles));
  // Puts 1,048,576 bytes into the collection's log, which lies in the same folder as the first
  // partition. If it were counted, the size would jump by about a megabyte.
  WriteWholeFile(ToUtf8String(collection_->GetPath()) + "Books.log", std::string(1 << 20, 'x'));
  EXPECT_EQ(statistics().indexSize, full.indexSize);
  // The collection keeps seconds and Java dates count milliseconds. The value is widened to jlong
  // before the multiplication, so the product is formed in 64 bits.
  EXPECT_EQ(full.lastModification, jlong{collection_->GetLastDocumentModificationTime()} * 1000);
  EXPECT_GT(full.lastModification, 0);
  EXPECT_EQ(full.lastCrawl, 0);  // no crawler has crawled

  // Only live documents count.
  collection_->RemoveDocument(u"http://books.example/fr");
  collection_->RemoveDocument(u"http://books.example/de");
  collection_->Flush(false);
  EXPECT_EQ(ints("getLanguages"), (Ints{0, 1, 12}));
  EXPECT_EQ(ints("getNumberOfDocumentsInEachLanguage"), (Ints{1, 1, 1}));
  EXPECT_EQ(statistics().documents, 3);
}

TEST_F(CollectionNativesTest, DeltaPackagesAreBuiltAndAppliedAndFailuresAreTwo) {
  AddBook(u"A book about ships.", u"http://books.example/ships", 0);
  collection_->Flush(false);
  // Whole seconds given in milliseconds, so the steps of 999 and 1 below fall on either side of a
  // second's boundary.
  const jlong inserted = MillisecondsOf(CallObject(wrapper_, "getLastDocumentModificationTime", "()Ljava/util/Date;"));
  ASSERT_GT(inserted, 0);
  const WString package = tree_.Child("books.delta");

  // A package holds what was inserted after the time. Milliseconds are cut
  // toward zero: 999 ms past the insertion second is that second, 1 ms
  // before it the second before.
  jobject sinceJustAfter = NewDate(inserted + 999);
  EXPECT_EQ(BuildDelta(sinceJustAfter, package), kDeltaNothingChanged);
  // With the same insertion at 5000 ms, this is 4999 ms, cut to second 4. The document is later
  // than that and goes into the package.
  jobject sinceNextSecond = NewDate(inserted - 1);
  EXPECT_EQ(BuildDelta(sinceNextSecond, package), kDeltaWritten);
  // -1500 ms is cut toward zero to -1 second, which still lies before every insertion. This date
  // is used again below wherever the time must not be the reason for a failure.
  jobject beforeEpoch = NewDate(-1500);
  EXPECT_EQ(BuildDelta(beforeEpoch, package), kDeltaWritten);
  EXPECT_EQ(thrown_, std::nullopt);

  // Failures: a null date, a package that cannot be written, a released
  // wrapper; 2 each time and nothing pending.
  EXPECT_EQ(BuildDelta(nullptr, package), 2);
  EXPECT_EQ(thrown_, std::nullopt);
  // The parent folders do not exist, so the package can't be created; the date is one that worked
  // before.
  EXPECT_EQ(BuildDelta(beforeEpoch, tree_.Child("missing/folder/books.delta")), 2);
  EXPECT_EQ(thrown_, std::nullopt);

  // The package applied to another collection gives it the document.
  Ref<Collection> copy = manager().CreateCollection(u"Copy", u"");
  jobject copyWrapper = NewJavaCollection(env_, copy);
  jstring javaPackage = WStringToJString(env_, package);
  env_->CallVoidMethod(copyWrapper, Method(copyWrapper, "applyCollectionDelta", "(Ljava/lang/String;)V"), javaPackage);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  EXPECT_EQ(copy->GetNumberOfDocuments(kLanguageAll), 1);

  Release(copyWrapper);
  // Releasing the copy's wrapper must not disturb `wrapper_`, which can still build a package.
  EXPECT_EQ(BuildDelta(beforeEpoch, package), kDeltaWritten);
  // Called directly because BuildDelta works on `wrapper_`, while this case needs the released
  // wrapper. Date and path are good, so the release is the one reason left for the failure.
  jint failed = env_->CallIntMethod(
      copyWrapper, Method(copyWrapper, "buildCollectionDelta", "(Ljava/util/Date;Ljava/lang/String;)I"), beforeEpoch,
      javaPackage);
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  for (jobject local : {sinceJustAfter, sinceNextSecond, beforeEpoch, copyWrapper, static_cast<jobject>(javaPackage)}) {
    env_->DeleteLocalRef(local);
  }
}

TEST_F(CollectionNativesTest, ListsOfCrawlersPartitionsAndAttributes) {
  // The position in this table is the argument of `list` below: 0 for crawlers, 1 for partitions,
  // 2 for attributes.
  const char* lists[][2] = {{"getAllCrawlerStatus", "()[Lcom/toveld/server/CrawlerInfo;"},
                            {"getListOfPartitions", "()[Lcom/toveld/server/PartitionInformation;"},
                            {"getAllAttributes", "()[Lcom/toveld/server/AttributeInformation;"}};
  auto list = [&](int which) {
    return static_cast<jobjectArray>(CallObject(wrapper_, lists[which][0], lists[which][1]));
  };

  // A new collection has no crawler.
  jobjectArray empty = list(0);
  ASSERT_NE(empty, nullptr) << thrown_.value_or("");
  EXPECT_EQ(env_->GetArrayLength(empty), 0);
  env_->DeleteLocalRef(empty);

  // A crawler table entry that has no crawler object.
  dynamic_cast<CollectionImpl&>(*collection_).AddUnloadedCrawler(u"lost crawler");
  jobjectArray crawlers = list(0);
  ASSERT_EQ(env_->GetArrayLength(crawlers), 1);
  jobject crawler = env_->GetObjectArrayElement(crawlers, 0);
  // An entry without its object is still listed by name, with the status 0, the type -1 and both
  // dates at 0, not null.
  EXPECT_EQ(IntField(crawler, "status"), 0);
  EXPECT_EQ(IntField(crawler, "type"), -1);
  EXPECT_EQ(StringField(crawler, "name"), u"lost crawler");
  EXPECT_EQ(DateField(crawler, "lastCrawlTime"), 0);
  EXPECT_EQ(DateField(crawler, "nextScheduledTime"), 0);
  env_->DeleteLocalRef(crawler);
  env_->DeleteLocalRef(crawlers);

  // Partitions in the collection's order, with their figures.
  collection_->AddPartition(tree_.Child("second"));
  AddBook(u"One book.", u"http://books.example/one", 0);
  collection_->Flush(false);
  std::vector<PartitionInformation> expected;
  // Read after the flush and shortly before the native's list, so that both describe the same
  // state of the index.
  collection_->GetListOfPartitions(expected);
  // Stops the test if the size is wrong, because the loop below reads `expected` at the positions
  // 0 and 1.
  ASSERT_EQ(expected.size(), 2u);
  jobjectArray partitions = list(1);
  ASSERT_EQ(env_->GetArrayLength(partitions), 2);
  for (jsize i = 0; i < 2; ++i) {
    jobject partition = env_->GetObjectArrayElement(partitions, i);
    EXPECT_EQ(IntField(partition, "partition_id"), expected[i].partitionId);
    EXPECT_EQ(IntField(partition, "num_docs"), expected[i].numberOfDocuments);
    EXPECT_EQ(IntField(partition, "num_segments"), expected[i].numberOfSegments);
    EXPECT_EQ(IntField(partition, "num_cached"), expected[i].numberCached);
    EXPECT_EQ(IntField(partition, "status"), expected[i].status);
    EXPECT_EQ(StringField(partition, "location"), expected[i].location);
    env_->DeleteLocalRef(partition);
  }
  env_->DeleteLocalRef(partitions);

  // Attributes ascending by name, with their flags.
  collection_->AddAttribute2(u"title", u"", true, true, false, kAttributeString, false);
  collection_->AddAttribute2(u"author", u"by", true, false, true, kAttributeString, false);
  std::vector<Ref<AttributeDefinition>> definitions;
  collection_->GetAllAttributes(definitions);
  jobjectArray attributes = list(2);
  // The native's array and the collection's list must be equally long before the loop uses one
  // position for both.
  ASSERT_EQ(env_->GetArrayLength(attributes), static_cast<jsize>(definitions.size()));
  ASSERT_GE(definitions.size(), 2u);
  WString previous;
  for (jsize i = 0; i < env_->GetArrayLength(attributes); ++i) {
    jobject attribute = env_->GetObjectArrayElement(attributes, i);
    const AttributeDefinition& definition = *definitions[i];
    const WString name = StringField(attribute, "name");
    EXPECT_EQ(name, definition.name);
    // `previous` starts out empty, which sorts before any name that has characters. The comparison
    // is strict, so a name listed twice would fail as well.
    EXPECT_LT(previous, name);
    previous = name;
    EXPECT_EQ(StringField(attribute, "searchName"), definition.searchName);
    EXPECT_EQ(IntField(attribute, "type"), definition.type);
    EXPECT_EQ(IntField(attribute, "topicId"), definition.dimension);
    EXPECT_EQ(BooleanField(attribute, "searchable"), definition.searchable);
    EXPECT_EQ(BooleanField(attribute, "sortable"), definition.sortable);
    EXPECT_EQ(BooleanField(attribute, "returnedWithResults"), definition.returnedWithResults);
    EXPECT_EQ(BooleanField(attribute, "tokenized"), definition.tokenized);
    env_->DeleteLocalRef(attribute);
  }
  env_->DeleteLocalRef(attributes);
}

TEST_F(CollectionNativesTest, DeletePartitions) {
  collection_->AddPartition(tree_.Child("second"));
  ASSERT_EQ(collection_->GetNumberOfPartitions(), 2);
  const jmethodID remove = Method(wrapper_, "deletePartitions", "([IZ)V");

  // An empty list of ids is valid and removes nothing. It has to be told apart from null, which is
  // an error in the next case.
  jintArray none = env_->NewIntArray(0);
  env_->CallVoidMethod(wrapper_, remove, none, JNI_FALSE);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  EXPECT_EQ(collection_->GetNumberOfPartitions(), 2);

  env_->CallVoidMethod(wrapper_, remove, nullptr, JNI_FALSE);
  EXPECT_EQ(TakeJavaException(env_), JavaCalls::ServerException(ServerRuntimeError(kErrorNullJavaPartitionIds).message));
  // The refused call must not have removed anything before it failed.
  EXPECT_EQ(collection_->GetNumberOfPartitions(), 2);

  std::vector<PartitionInformation> partitions;
  collection_->GetListOfPartitions(partitions);
  jintArray last = env_->NewIntArray(1);
  // The id is taken from the collection's own list and not assumed to equal the position. Removing
  // that one partition leaves the first.
  const jint id = partitions.back().partitionId;
  env_->SetIntArrayRegion(last, 0, 1, &id);
  env_->CallVoidMethod(wrapper_, remove, last, JNI_FALSE);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  EXPECT_EQ(collection_->GetNumberOfPartitions(), 1);
  env_->DeleteLocalRef(last);
  env_->DeleteLocalRef(none);
}

}  // namespace
}  // namespace Toveld
