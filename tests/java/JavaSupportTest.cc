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
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Runs the JNI helpers in a real VM: strings go to Java and come back, scopes are nested on
// attached and new threads, and exceptions are raised and read as text. Each test works through
// the JNIEnv of the fixture's own scope. A JNIEnv belongs to one thread, so code run on a helper
// thread takes its own from a scope opened there.
class JavaSupportTest : public ::testing::Test {
 protected:
  JavaSupportTest() : vm_(StartTestJavaVM()), thread_(vm_), env_(thread_.env()) {}

  // JNI_OK when the calling thread is attached, JNI_EDETACHED when not.
  jint AttachState() {
    // GetEnv only reports and does not attach, so asking leaves the thread's state as it was.
    void* env = nullptr;
    return vm_->GetEnv(&env, JNI_VERSION_1_2);
  }

  // Members are initialised in the order of declaration: the scope needs the VM, and the env comes
  // from the scope.
  JavaVM* vm_;
  JavaThreadScope thread_;
  JNIEnv* env_;
};

TEST_F(JavaSupportTest, StringsKeepEveryUnit) {
  ASSERT_NE(env_, nullptr);
  // The length of 10 keeps the text behind the embedded zero; without it the literal would end
  // after "nul". The last two cases hold a surrogate pair and half of one, which a detour through
  // standard UTF-8 could not carry unchanged.
  const WString cases[] = {u"", u"plain", WString(u"nul\0inside", 10), u"\u00e9\u4e2d", u"\U0001F600 pair",
                           WString(1, u'\xD800') + u"lone"};
  for (const WString& text : cases) {
    jstring java = WStringToJString(env_, text);
    ASSERT_NE(java, nullptr);
    EXPECT_EQ(env_->GetStringLength(java), static_cast<jsize>(text.size()));
    EXPECT_EQ(JStringToWString(env_, java), text);
    env_->DeleteLocalRef(java);
  }
  // A null reference reads as empty text, so the result does not tell null from "".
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
      // The nested scope found the thread attached, so its end must not detach it: the outer
      // scope's env is still in use.
      EXPECT_EQ(AttachState(), JNI_OK);
    }
    EXPECT_EQ(AttachState(), JNI_EDETACHED);
  }).join();
}

// The general log tells what the exception said: its class and message,
// on one line (a RemoteException's nested cause comes after a line break).
TEST_F(JavaSupportTest, PendingExceptionIsLoggedWithWhatItSaysThenCleared) {
  ScopedServerTree tree;
  // With nothing pending, the call returns false and writes no line; the comparison of the whole
  // log further down would show one.
  EXPECT_FALSE(LogJavaException(env_, "call %d threw", 1));
  EXPECT_EQ(TakeJavaExceptionText(env_), "");

  jclass integer = env_->FindClass("java/lang/Integer");
  jmethodID parse = env_->GetStaticMethodID(integer, "parseInt", "(Ljava/lang/String;)I");
  jstring text = WStringToJString(env_, u"not a number");
  // The failed parse returns with its exception pending, and it must be cleared before ordinary
  // JNI calls go on.
  env_->CallStaticIntMethod(integer, parse, text);
  EXPECT_TRUE(LogJavaException(env_, "call %d threw", 2));
  EXPECT_FALSE(env_->ExceptionCheck());
  EXPECT_EQ(tree.GeneralLogLines(), "call 2 threw: java.lang.NumberFormatException: For input string: \"not a number\"\n");

  jclass remote = env_->FindClass("java/rmi/RemoteException");
  jmethodID make = env_->GetMethodID(remote, "<init>", "(Ljava/lang/String;Ljava/lang/Throwable;)V");
  jstring message = WStringToJString(env_, u"Port already in use: 2001");
  jclass bind = env_->FindClass("java/net/BindException");
  jmethodID makeBind = env_->GetMethodID(bind, "<init>", "(Ljava/lang/String;)V");
  jstring bindMessage = WStringToJString(env_, u"Address already in use");
  jobject cause = env_->NewObject(bind, makeBind, bindMessage);
  env_->Throw(static_cast<jthrowable>(env_->NewObject(remote, make, message, cause)));
  EXPECT_EQ(TakeJavaExceptionText(env_),
            "java.rmi.RemoteException: Port already in use: 2001; nested exception is: java.net.BindException: "
            "Address already in use");
  EXPECT_FALSE(env_->ExceptionCheck());
  // The thread stays attached after the test, so these local references are not freed by a return
  // to Java.
  for (jobject local : {static_cast<jobject>(text), static_cast<jobject>(integer), static_cast<jobject>(remote),
                        static_cast<jobject>(message), static_cast<jobject>(bind), static_cast<jobject>(bindMessage),
                        cause}) {
    env_->DeleteLocalRef(local);
  }
}

TEST_F(JavaSupportTest, ExtensionApiIsLookedUpOnce) {
  const JavaExtensionApi* api = InitJavaExtensionApi();
  ASSERT_NE(api, nullptr);
  EXPECT_NE(api->toveldClass, nullptr);
  EXPECT_NE(api->getObjectFromClass, nullptr);
  EXPECT_NE(api->searchFilterClass, nullptr);
  EXPECT_NE(api->setFilterContext, nullptr);
  EXPECT_NE(api->allowDocument, nullptr);
  // Asking from a second thread must give the same pointer, so the table is shared by the process
  // and not kept per thread.
  const JavaExtensionApi* other = nullptr;
  std::thread([&] { other = InitJavaExtensionApi(); }).join();
  EXPECT_EQ(other, api);
}

}  // namespace
}  // namespace Toveld
