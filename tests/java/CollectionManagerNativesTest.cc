// The CollectionManagerImpl natives called from Java, and the CollectionImpl
// wrappers they hand out: each wrapper holds the collection through a cell
// of its own until its release, after which it reaches nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "collections/CollectionManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/JavaThreadScope.h"
#include "tests/java/support/JavaCalls.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/java/support/TestJavaVM.h"
#include "tests/support/AddTo.h"
#include "tests/support/ManagerTree.h"

namespace Toveld {
namespace {

using Testing::JavaCalls;

using Testing::AddTo;
using Testing::ManagerTree;
using Testing::NewDocument;

// The descriptor shared by the natives that take a collection name and return nothing; OnName uses
// it for all of its calls.
constexpr char kByName[] = "(Ljava/lang/String;)V";
constexpr char kMakesCollection[] = "(Ljava/lang/String;Ljava/lang/String;)Lcom/toveld/server/Collection;";

// Calls the manager's natives through plain JNI on a Java CollectionManagerImpl. Make, Get and
// OnName store the exception of their call, or nullopt, in `thrown_`, so a test must check it
// before the next of these calls replaces it.
class CollectionManagerNativesTest : public ::testing::Test {
 protected:
  CollectionManagerNativesTest() { javaManager_ = NewJavaObject(env_, "com/toveld/server/CollectionManagerImpl"); }
  ~CollectionManagerNativesTest() override {
    env_->DeleteLocalRef(javaManager_);
    // Destroying the manager gives the next test a new one with no collections left over from this
    // test.
    CollectionManager::Destroy();
  }

  CollectionManagerImpl& manager() { return CollectionManager::Instance(); }

  // A Java string of `text`, or null for none.
  jstring Java(const std::optional<WString>& text) {
    // Keeps null and the empty string apart on the Java side, which the tests of missing paths
    // depend on.
    return text ? WStringToJString(env_, *text) : nullptr;
  }
  jmethodID Method(const char* name, const char* signature) { return MethodOf(env_, javaManager_, name, signature); }

  // createCollection, addCollection or getCollection; the exception it
  // left is in thrown_.
  jobject Make(const char* native, const std::optional<WString>& name, const std::optional<WString>& path) {
    jstring javaName = Java(name);
    jstring javaPath = Java(path);
    jobject wrapper = env_->CallObjectMethod(javaManager_, Method(native, kMakesCollection), javaName, javaPath);
    // Taken directly after the call, because most JNI functions must not be called while an
    // exception is pending. Taking it also clears it, so the test can go on calling Java.
    thrown_ = TakeJavaException(env_);
    env_->DeleteLocalRef(javaPath);
    env_->DeleteLocalRef(javaName);
    return wrapper;
  }
  jobject Get(const WString& name) {
    jstring javaName = Java(name);
    jobject wrapper = env_->CallObjectMethod(
        javaManager_, Method("getCollection", "(Ljava/lang/String;)Lcom/toveld/server/Collection;"), javaName);
    thrown_ = TakeJavaException(env_);
    env_->DeleteLocalRef(javaName);
    return wrapper;
  }
  void OnName(const char* native, const WString& name) {
    jstring javaName = Java(name);
    env_->CallVoidMethod(javaManager_, Method(native, kByName), javaName);
    thrown_ = TakeJavaException(env_);
    env_->DeleteLocalRef(javaName);
  }
  // Leaves `thrown_` alone, so the result of an earlier call stays readable. An unknown name is a
  // plain false here, not an error.
  bool Exists(const WString& name) {
    jstring javaName = Java(name);
    const bool exists =
        env_->CallBooleanMethod(javaManager_, Method("collectionExists", "(Ljava/lang/String;)Z"), javaName);
    env_->DeleteLocalRef(javaName);
    return exists;
  }
  jint CallInt(const char* native) { return env_->CallIntMethod(javaManager_, Method(native, "()I")); }

  // The wrapper's getName, or the exception it threw.
  std::string NameOf(jobject wrapper) {
    // Gives the name or the exception text through one string, so a test can compare it with
    // either outcome. On an exception the returned object must be null as well.
    jobject name = env_->CallObjectMethod(wrapper, MethodOf(env_, wrapper, "getName", "()Ljava/lang/String;"));
    if (std::optional<std::string> thrown = TakeJavaException(env_)) {
      EXPECT_EQ(name, nullptr);
      return *thrown;
    }
    const std::string text = ToUtf8String(TextOf(env_, name));
    env_->DeleteLocalRef(name);
    return text;
  }
  // Expects no exception, which holds for a repeated release too: the tests call this twice on the
  // same wrapper.
  void Release(jobject wrapper) {
    env_->CallVoidMethod(wrapper, MethodOf(env_, wrapper, "release", "()V"));
    EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  }

  JNIEnv* env_ = ServerClassesEnv();
  ManagerTree tree_;
  // Set in the constructor body, by which time `env_` and `tree_` above are ready.
  jobject javaManager_;
  std::optional<std::string> thrown_;
};

TEST_F(CollectionManagerNativesTest, CreateWithoutPathUsesTheDefaultFolder) {
  const std::optional<WString> paths[] = {std::nullopt, u""};
  const WString names[] = {u"NullPath", u"EmptyPath"};
  for (int i = 0; i < 2; ++i) {
    jobject wrapper = Make("createCollection", names[i], paths[i]);
    ASSERT_NE(wrapper, nullptr) << thrown_.value_or("");
    EXPECT_EQ(NameOf(wrapper), ToUtf8String(names[i]));
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test: the folder must begin with the default path followed by the name, and whatever comes
    // after that is left open.
    EXPECT_EQ(manager().GetCollection(names[i])->GetPath().rfind(manager().GetDefaultPath() + names[i], 0), 0u);
    Release(wrapper);
    env_->DeleteLocalRef(wrapper);
  }
  EXPECT_EQ(CallInt("getNumberOfCollections"), 2);

  // A name taken already: the manager's error.
  EXPECT_EQ(Make("createCollection", u"nullpath", std::nullopt), nullptr);
  EXPECT_EQ(thrown_, JavaCalls::ServerException(ServerRuntimeError(0, u"nullpath").message));
}

TEST_F(CollectionManagerNativesTest, AddPassesTheEmptyPathOn) {
  // An empty folder is refused by the manager rather than taken as the
  // default one.
  WString message;
  // The expected text is taken from the manager itself by making the same call without Java. If
  // nothing were thrown, `message` would stay empty and the assertion below would stop the test.
  try {
    manager().AddCollection(u"Added", u"");
  } catch (const ServerRuntimeError& error) {
    message = error.message;
  }
  ASSERT_FALSE(message.empty());
  // A null path and an empty one must end in the same refusal. The name "Added" can be used again
  // in both rounds because no attempt succeeds in adding it.
  for (const std::optional<WString>& path : {std::optional<WString>(), std::optional<WString>(u"")}) {
    EXPECT_EQ(Make("addCollection", u"Added", path), nullptr);
    EXPECT_EQ(thrown_, JavaCalls::ServerException(message));
  }

  std::filesystem::create_directories(tree_.tree().Child("other"));
  manager().CreateCollection(u"Elsewhere", tree_.Child("other"));
  // Read before the removal, since the collection can't be found by its name afterwards. Removing
  // it leaves the folder usable, and it is then added again under another name, "Back".
  const WString folder = manager().GetCollection(u"Elsewhere")->GetPath();
  OnName("removeCollection", u"Elsewhere");
  jobject wrapper = Make("addCollection", u"Back", folder);
  ASSERT_NE(wrapper, nullptr) << thrown_.value_or("");
  EXPECT_EQ(manager().GetCollection(u"Back")->GetPath(), folder);
  Release(wrapper);
}

TEST_F(CollectionManagerNativesTest, UnknownNamesThrowTheManagersMessage) {
  EXPECT_EQ(Get(u"Nowhere"), nullptr);
  EXPECT_EQ(thrown_, JavaCalls::ServerException(ServerRuntimeError(1, u"Nowhere").message));
  for (const char* native : {"deleteCollection", "removeCollection", "purgeCollection", "closeCollection",
                             "disableCollection", "enableCollection"}) {
    OnName(native, u"Nowhere");
    EXPECT_EQ(thrown_, JavaCalls::ServerException(ServerRuntimeError(1, u"Nowhere").message)) << native;
  }
  EXPECT_FALSE(Exists(u"Nowhere"));
}

TEST_F(CollectionManagerNativesTest, StatusListsAndCounts) {
  jobject array = env_->CallObjectMethod(javaManager_, Method("getAllCollectionStatus",
                                                              "()[Lcom/toveld/server/CollectionInfo;"));
  ASSERT_NE(array, nullptr);
  // With no collections the native returns an array of length 0, not null.
  EXPECT_EQ(env_->GetArrayLength(static_cast<jarray>(array)), 0);
  env_->DeleteLocalRef(array);
  EXPECT_EQ(CallInt("getNumDocsInAllCollections"), 0);

  Ref<Collection> a = manager().CreateCollection(u"Alpha", u"");
  Ref<Collection> b = manager().CreateCollection(u"Beta", u"");
  // U+1F600 takes two UTF-16 units, so the description also checks that a surrogate pair arrives
  // whole on the Java side.
  a->SetDescription(u"first \U0001F600");
  AddTo(*a, NewDocument(u"One.", u"http://1/"));
  AddTo(*a, NewDocument(u"Two.", u"http://2/"));
  AddTo(*b, NewDocument(u"Three.", u"http://3/"));
  a->Flush(false);
  b->Flush(false);
  EXPECT_EQ(CallInt("getNumDocsInAllCollections"), 3);
  // The manager knows the collection as "Beta"; the lower-case name must find it. The checks below
  // show that a disabled collection still exists and is still listed.
  OnName("disableCollection", u"beta");
  EXPECT_EQ(thrown_, std::nullopt);
  EXPECT_TRUE(Exists(u"ALPHA"));
  EXPECT_TRUE(Exists(u"beta"));

  array = env_->CallObjectMethod(javaManager_,
                                 Method("getAllCollectionStatus", "()[Lcom/toveld/server/CollectionInfo;"));
  ASSERT_NE(array, nullptr);
  jclass info = env_->FindClass("com/toveld/server/CollectionInfo");
  jfieldID status = env_->GetFieldID(info, "collectionStatus", "I");
  jfieldID name = env_->GetFieldID(info, "collectionName", "Ljava/lang/String;");
  // The field name is looked up exactly as spelled here. GetFieldID fails if it does not match the
  // Java class letter for letter.
  jfieldID description = env_->GetFieldID(info, "collectionDescripton", "Ljava/lang/String;");
  std::vector<std::tuple<int, WString, WString>> rows;
  for (jsize i = 0; i < env_->GetArrayLength(static_cast<jarray>(array)); ++i) {
    jobject row = env_->GetObjectArrayElement(static_cast<jobjectArray>(array), i);
    rows.emplace_back(env_->GetIntField(row, status), TextOf(env_, env_->GetObjectField(row, name)),
                      TextOf(env_, env_->GetObjectField(row, description)));
  }
  // Alpha is in use after its documents were added and flushed. Beta's status is read from the
  // collection itself, and the check after the comparison makes sure that it is not in use, so the
  // two rows really differ in status.
  const std::vector<std::tuple<int, WString, WString>> expected = {
      {COLLECTION_IN_USE, u"Alpha", u"first \U0001F600"},
      {static_cast<int>(b->GetStatus()), u"Beta", b->GetDescription()}};
  EXPECT_EQ(rows, expected);
  EXPECT_NE(b->GetStatus(), COLLECTION_IN_USE);

  jstring defaultPath =
      static_cast<jstring>(env_->CallObjectMethod(javaManager_, Method("getDefaultPath", "()Ljava/lang/String;")));
  EXPECT_EQ(JStringToWString(env_, defaultPath), manager().GetDefaultPath());
}

TEST_F(CollectionManagerNativesTest, RenameAndMergeGoThroughTheManager) {
  Ref<Collection> x = manager().CreateCollection(u"x", u"");
  Ref<Collection> y = manager().CreateCollection(u"y", u"");
  AddTo(*x, NewDocument(u"Ex.", u"http://x/"));
  AddTo(*y, NewDocument(u"Why.", u"http://y/"));
  x->Flush(false);
  y->Flush(false);
  // The test's own reference to y goes before y is merged away. The one to x is kept: it still
  // refers to the same collection after the rename to "z", and the final count is read through it.
  y = nullptr;

  jstring oldName = Java(u"x");
  jstring newName = Java(u"z");
  env_->CallVoidMethod(javaManager_, Method("renameCollection", "(Ljava/lang/String;Ljava/lang/String;)V"), oldName,
                       newName);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  EXPECT_TRUE(Exists(u"z"));
  EXPECT_FALSE(Exists(u"x"));

  // Upper case on purpose: the merge must find the collection "y". Afterwards y is no longer
  // listed, and x holds its own document and y's, 1 + 1 = 2.
  jstring merged = Java(u"Y");
  env_->CallVoidMethod(javaManager_, Method("mergeCollection", "(Ljava/lang/String;Ljava/lang/String;Z)V"), newName,
                       merged, JNI_FALSE);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  EXPECT_FALSE(Exists(u"y"));
  EXPECT_EQ(x->GetNumberOfDocuments(99), 2);

  // Merging a collection into itself: the manager's error.
  env_->CallVoidMethod(javaManager_, Method("mergeCollection", "(Ljava/lang/String;Ljava/lang/String;Z)V"), newName,
                       newName, JNI_FALSE);
  EXPECT_EQ(TakeJavaException(env_), JavaCalls::ServerException(ServerRuntimeError(11).message));
}

TEST_F(CollectionManagerNativesTest, WrappersReleaseIndependently) {
  // The wrapper that came with the creation is released at once. The collection stays with the
  // manager, so the lookups below can hand out fresh wrappers for it.
  Release(Make("createCollection", u"Shared", std::nullopt));
  // Two lookups of the same collection, spelled differently, give two wrappers. Releasing the
  // first must not affect the second.
  jobject first = Get(u"shared");
  jobject second = Get(u"SHARED");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  Release(first);
  const std::string released = JavaCalls::ServerException(ServerRuntimeError(kErrorReleasedJavaCollection).message);
  EXPECT_EQ(NameOf(first), released);
  EXPECT_EQ(NameOf(second), "Shared");
  Release(first);  // nothing left to release
  EXPECT_EQ(NameOf(second), "Shared");
  Release(second);
  EXPECT_EQ(NameOf(second), released);
  // The collection lives on in the manager.
  EXPECT_EQ(manager().GetCollection(u"Shared")->GetName(), u"Shared");

  // A wrapper keeps its collection after the manager let it go.
  jobject kept = Get(u"Shared");
  // The manager forgets the collection while `kept` still holds it, so its name can be read
  // although a lookup by name would now fail.
  OnName("removeCollection", u"Shared");
  EXPECT_FALSE(Exists(u"Shared"));
  EXPECT_EQ(NameOf(kept), "Shared");
  Release(kept);
}

// A release on one thread while another thread calls the same wrapper: the
// call either sees the collection or the release, never a freed cell.
TEST_F(CollectionManagerNativesTest, ReleaseRacingACall) {
  Release(Make("createCollection", u"Raced", std::nullopt));
  for (int round = 0; round < 20; ++round) {
    // A local reference is valid just in the thread that got it. The wrapper is used from two
    // threads here, so it needs a global one.
    jobject wrapper = env_->NewGlobalRef(Get(u"Raced"));
    std::atomic<bool> started = false;
    std::thread caller([&] {
      // A JNIEnv belongs to one thread, so the new thread must attach itself to the VM and use its
      // own `env` instead of the fixture's `env_`.
      JavaThreadScope thread(StartTestJavaVM());
      JNIEnv* env = thread.env();
      jmethodID getName = MethodOf(env, wrapper, "getName", "()Ljava/lang/String;");
      // Set after the method has been looked up, so that the release on the other thread falls
      // among the getName calls and not into the preparation.
      started = true;
      for (;;) {
        jobject name = env->CallObjectMethod(wrapper, getName);
        // The exception of the released wrapper is the loop's one way out. It is cleared before
        // the thread leaves its scope, so that it is not still pending there.
        if (env->ExceptionCheck()) {
          env->ExceptionClear();
          break;
        }
        EXPECT_EQ(TextOf(env, name), u"Raced");
        env->DeleteLocalRef(name);
      }
    });
    while (!started) std::this_thread::yield();
    Release(wrapper);
    // The thread uses the wrapper until it sees the exception, so the global reference may not be
    // deleted before the thread has ended.
    caller.join();
    env_->DeleteGlobalRef(wrapper);
  }
}

}  // namespace
}  // namespace Toveld
