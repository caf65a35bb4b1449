// Once the server has begun to stop, Java callers get an error from every
// native and reach nothing of the server; a collection object's release
// leaves its cell alone.
#include <gtest/gtest.h>

#include <string>

#include "collections/CollectionManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaNativeGate.h"
#include "runtime/java/JavaStrings.h"
#include "tests/java/support/ServerClasses.h"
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

  CloseJavaNatives(ServerRuntimeError(kErrorServerStopping));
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

}  // namespace
}  // namespace Toveld
