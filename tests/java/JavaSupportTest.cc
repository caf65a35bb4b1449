// The JNI support: threads attached for a scope, strings across the
// boundary, the pending-exception check and the extension API.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/java/JavaException.h"
#include "runtime/java/JavaExtensionApi.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/JavaThreadScope.h"
#include "runtime/java/JavaVirtualMachine.h"
#include "tests/java/support/TestJavaVM.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld {
namespace {

class JavaSupportTest : public ::testing::Test {
 protected:
  JavaSupportTest() : vm_(StartTestJavaVM()), thread_(vm_), env_(thread_.env()) {}

  // JNI_OK when the calling thread is attached, JNI_EDETACHED when not.
  jint AttachState() {
    void* env = nullptr;
    return vm_->GetEnv(&env, JNI_VERSION_1_2);
  }

  JavaVM* vm_;
  JavaThreadScope thread_;
  JNIEnv* env_;
};

TEST_F(JavaSupportTest, StringsKeepEveryUnit) {
  ASSERT_NE(env_, nullptr);
  const WString cases[] = {u"", u"plain", WString(u"nul\0inside", 10), u"\u00e9\u4e2d", u"\U0001F600 pair",
                           WString(1, u'\xD800') + u"lone"};
  for (const WString& text : cases) {
    jstring java = WStringToJString(env_, text);
    ASSERT_NE(java, nullptr);
    EXPECT_EQ(env_->GetStringLength(java), static_cast<jsize>(text.size()));
    EXPECT_EQ(JStringToWString(env_, java), text);
    env_->DeleteLocalRef(java);
  }
  EXPECT_EQ(JStringToWString(env_, nullptr), u"");
}

TEST_F(JavaSupportTest, ThreadScopeAttachesOnlyTheThreadsThatNeedIt) {
  // The test thread is attached already: a scope leaves it attached.
  { JavaThreadScope inner(vm_); EXPECT_EQ(inner.env(), env_); }
  EXPECT_EQ(AttachState(), JNI_OK);

  std::thread([&] {
    EXPECT_EQ(AttachState(), JNI_EDETACHED);
    {
      JavaThreadScope scope(vm_);
      EXPECT_NE(scope.env(), nullptr);
      EXPECT_EQ(AttachState(), JNI_OK);
      { JavaThreadScope nested(vm_); EXPECT_EQ(nested.env(), scope.env()); }
      EXPECT_EQ(AttachState(), JNI_OK);
    }
    EXPECT_EQ(AttachState(), JNI_EDETACHED);
  }).join();
}

TEST_F(JavaSupportTest, PendingExceptionIsLoggedThenCleared) {
  CapturingLogSink log;
  LogSinkScope scope(&log);
  EXPECT_FALSE(ClearJavaException(env_, 1, "call %d threw", 1));

  jclass integer = env_->FindClass("java/lang/Integer");
  jmethodID parse = env_->GetStaticMethodID(integer, "parseInt", "(Ljava/lang/String;)I");
  jstring text = WStringToJString(env_, u"not a number");
  env_->CallStaticIntMethod(integer, parse, text);
  EXPECT_TRUE(ClearJavaException(env_, 1, "call %d threw", 2));
  EXPECT_FALSE(env_->ExceptionCheck());
  EXPECT_TRUE(log.Has(1, "call 2 threw"));
  EXPECT_EQ(log.Lines().size(), 1u);
  env_->DeleteLocalRef(text);
  env_->DeleteLocalRef(integer);
}

TEST_F(JavaSupportTest, ExtensionApiIsLookedUpOnce) {
  const JavaExtensionApi* api = InitJavaExtensionApi();
  ASSERT_NE(api, nullptr);
  EXPECT_NE(api->toveldClass, nullptr);
  EXPECT_NE(api->getObjectFromClass, nullptr);
  EXPECT_NE(api->searchFilterClass, nullptr);
  EXPECT_NE(api->setFilterContext, nullptr);
  EXPECT_NE(api->allowDocument, nullptr);
  const JavaExtensionApi* other = nullptr;
  std::thread([&] { other = InitJavaExtensionApi(); }).join();
  EXPECT_EQ(other, api);
}

}  // namespace
}  // namespace Toveld
