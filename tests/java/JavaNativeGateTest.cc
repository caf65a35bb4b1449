// Once the server has begun to stop, Java callers get an error from every
// native and reach nothing of the server; a collection object's release
// leaves its cell alone.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "collections/CollectionManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaNativeGate.h"
#include "runtime/java/JavaStrings.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ManagerTree.h"

namespace Toveld {
namespace {

class JavaNativeGateTest : public ::testing::Test {
 protected:
  ~JavaNativeGateTest() override {
    ReopenJavaNativesForTesting();
    CollectionManager::Destroy();
  }

  // The wrapper's getName, or the exception it threw.
  std::string NameOf(jobject wrapper) {
    auto name = static_cast<jstring>(
        env_->CallObjectMethod(wrapper, MethodOf(env_, wrapper, "getName", "()Ljava/lang/String;")));
    if (auto thrown = TakeJavaException(env_)) return *thrown;
    const std::string text = ToUtf8String(JStringToWString(env_, name));
    env_->DeleteLocalRef(name);
    return text;
  }

  JNIEnv* env_ = ServerClassesEnv();
  Testing::ManagerTree tree_;
};

TEST_F(JavaNativeGateTest, NativesRefuseCallersOnceTheServerStops) {
  jobject manager = NewJavaObject(env_, "com/toveld/server/CollectionManagerImpl");
  jstring name = WStringToJString(env_, u"Stopping");
  jobject wrapper = env_->CallObjectMethod(
      manager,
      MethodOf(env_, manager, "createCollection",
               "(Ljava/lang/String;Ljava/lang/String;)Lcom/toveld/server/Collection;"),
      name, nullptr);
  ASSERT_NE(wrapper, nullptr) << TakeJavaException(env_).value_or("");
  jobject server = NewJavaObject(env_, "com/toveld/server/ServerImpl");

  EXPECT_TRUE(CloseJavaNatives(ServerRuntimeError(kErrorServerStopping), std::chrono::seconds(30)));
  const std::string stopping =
      "com.toveld.server.ServerException: " + ToUtf8String(ServerRuntimeError(kErrorServerStopping).message);
  EXPECT_EQ(env_->CallIntMethod(manager, MethodOf(env_, manager, "getNumberOfCollections", "()I")), 0);
  EXPECT_EQ(TakeJavaException(env_), stopping);
  EXPECT_EQ(NameOf(wrapper), stopping);
  EXPECT_EQ(env_->CallObjectMethod(server, MethodOf(env_, server, "getAvailableLanguages",
                                                    "()[Lcom/toveld/server/Server$LanguageInfo;")),
            nullptr);
  EXPECT_EQ(TakeJavaException(env_), stopping);
  // The release does nothing: the wrapper still holds its collection.
  env_->CallVoidMethod(wrapper, MethodOf(env_, wrapper, "release", "()V"));
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);

  ReopenJavaNativesForTesting();
  EXPECT_EQ(NameOf(wrapper), "Stopping");
  env_->CallVoidMethod(wrapper, MethodOf(env_, wrapper, "release", "()V"));
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
  for (jobject local : {manager, static_cast<jobject>(name), wrapper, server}) env_->DeleteLocalRef(local);
}

// The stop waits for the calls inside for a bounded time only; those it
// leaves behind end with its error when they come back (the search filters
// ask), the others never see it.
TEST(JavaNativeGateBoundTest, TheStopWaitsForCallsInsideAtMostItsLimitAndTheCallsLeftBehindEndWithItsError) {
  struct Reopen {
    ~Reopen() { ReopenJavaNativesForTesting(); }
  } reopen;
  EXPECT_NO_THROW(ThrowIfLeftBehindByTheStop());
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool release = false;
  int32_t code = 0;
  std::thread call([&] {
    const JavaNativeCall entered;
    std::unique_lock lock(mutex);
    inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    code = Testing::ErrorCodeOf([] { ThrowIfLeftBehindByTheStop(); });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inside; });
  }
  EXPECT_FALSE(CloseJavaNatives(ServerRuntimeError(kErrorServerStopping), std::chrono::milliseconds(50)));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  call.join();
  EXPECT_EQ(code, kErrorServerStopping);

  // Once none is inside, the wait ends at once and leaves none behind.
  ReopenJavaNativesForTesting();
  EXPECT_NO_THROW(ThrowIfLeftBehindByTheStop());
  EXPECT_TRUE(CloseJavaNatives(ServerRuntimeError(kErrorServerStopping), std::chrono::seconds(30)));
  EXPECT_NO_THROW(ThrowIfLeftBehindByTheStop());
}

}  // namespace
}  // namespace Toveld
