// What every native shares: strings held and converted, dates, the Java
// exception a server failure becomes, and the frame that keeps every
// exception of the server's own out of the VM.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "runtime/java/JNIException.h"
#include "runtime/java/JStringChars.h"
#include "runtime/java/JStringUTFChars.h"
#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaNativeGuard.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/ThrowJavaException.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Passes strings, dates and exceptions between C++ and a live VM and compares what arrives on the
// other side. The tests share one JNIEnv, and a Java exception stays pending in it until
// TakeJavaException hands back its text and clears it, so that call directly follows a step that
// may raise one. The last test runs bodies that fail in different ways through GuardNative and
// checks the Java exception, the returned value and the two logs together.
class JavaConventionsTest : public ::testing::Test {
 protected:
  JNIEnv* env_ = ServerClassesEnv();

  // The returned local reference belongs to the caller, which must delete it. No Java frame
  // returns here to free it, so a loop that forgot would pile references up.
  jobject NewDate(jlong milliseconds) {
    jclass date = env_->FindClass("java/util/Date");
    jobject object = env_->NewObject(date, env_->GetMethodID(date, "<init>", "(J)V"), milliseconds);
    env_->DeleteLocalRef(date);
    return object;
  }
};

TEST_F(JavaConventionsTest, HeldCharactersCrossUnitForUnit) {
  // The cases contain an embedded zero, a surrogate pair and two surrogates split by a zero. The
  // explicit length 3 matters, since a constructor that looks for a terminator would stop at the
  // zero and keep one unit.
  const WString cases[] = {u"", u"plain", WString(u"a\0b", 3), u"\U0001F600", WString(u"\xD83D\0\xDE00", 3)};
  for (const WString& text : cases) {
    jstring java = WStringToJString(env_, text);
    ASSERT_NE(java, nullptr);
    EXPECT_EQ(env_->GetStringLength(java), static_cast<jsize>(text.size()));
    WString back;
    {
      // The inner scope gives the held characters back before the comparison, so `back` has to own
      // its copy.
      JStringChars chars(env_, java);
      JStringToWString(chars, back);
    }
    EXPECT_EQ(back, text);
    env_->DeleteLocalRef(java);
  }
  // A null string holds nothing and leaves the target as it was.
  JStringChars none(env_, nullptr);
  EXPECT_EQ(none.chars(), nullptr);
  WString target;
  JStringToWString(none, target);
  EXPECT_EQ(target, u"");
}

TEST_F(JavaConventionsTest, UtfCharactersAreModifiedUtf8) {
  jstring java = WStringToJString(env_, WString(u"\u00e9\0x", 3));
  // U+00E9 becomes C3 A9, the zero becomes C0 80 and x stays one byte, five bytes in all. With no
  // zero byte among them, the expected literal can be built without a length.
  EXPECT_EQ(JStringUTFChars(env_, java).ToString(), std::string("\xC3\xA9\xC0\x80x"));
  env_->DeleteLocalRef(java);
  EXPECT_EQ(JStringUTFChars(env_, nullptr).ToString(), "");
}

TEST_F(JavaConventionsTest, DatesCutMillisecondsTowardZero) {
  struct Case {
    jlong milliseconds;
    int32_t time;
  };
  // The negative cases tell cutting from rounding down: -1500 gives -1 where rounding down would
  // give -2, and -999 gives 0 instead of -1. The last case lands exactly on the largest int32_t.
  const Case cases[] = {{1999, 1}, {-1500, -1}, {1500, 1}, {-999, 0}, {0, 0}, {2147483647000LL, 2147483647}};
  for (const Case& c : cases) {
    jobject date = NewDate(c.milliseconds);
    EXPECT_EQ(JavaDateToTime(env_, date), c.time) << c.milliseconds;
    env_->DeleteLocalRef(date);
  }
  EXPECT_EQ(JavaDateToTime(env_, nullptr), 0);

  const int32_t times[] = {1, 0, -1, INT32_MIN};
  for (int32_t time : times) {
    jobject date = TimeToJavaDate(env_, time);
    ASSERT_NE(date, nullptr);
    jclass type = env_->GetObjectClass(date);
    // The product is taken in 64 bits because INT32_MIN * 1000 is -2147483648000, far outside 32
    // bits.
    EXPECT_EQ(env_->CallLongMethod(date, env_->GetMethodID(type, "getTime", "()J")), int64_t{time} * 1000);
    env_->DeleteLocalRef(type);
    env_->DeleteLocalRef(date);
  }
}

TEST_F(JavaConventionsTest, ThrownExceptionCarriesTheMessage) {
  EXPECT_EQ(ThrowJavaException(env_, kServerExceptionClass, u"bad \u00e9"), JNI_OK);
  EXPECT_EQ(TakeJavaException(env_), "com.toveld.server.ServerException: bad \xC3\xA9");

  EXPECT_THROW(ThrowJavaException(env_, "com/toveld/server/NoSuchException", u"x"), JNIException);
  // A failed class lookup leaves a Java error pending in JNI. Finding none here shows that it was
  // cleared before the C++ exception left.
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);

  // The twin with an 8-bit (modified UTF-8) message.
  EXPECT_EQ(ThrowNewJavaException(env_, kServerExceptionClass, "Unknown Ã©"), JNI_OK);
  EXPECT_EQ(TakeJavaException(env_), "com.toveld.server.ServerException: Unknown Ã©");
  EXPECT_THROW(ThrowNewJavaException(env_, "com/toveld/server/NoSuchException", "x"), JNIException);
  EXPECT_EQ(TakeJavaException(env_), std::nullopt);
}

// A failure the system caused (no descriptor, no space left) also goes to
// the general log with the native's name: it is the server's to mend.
TEST_F(JavaConventionsTest, GuardTurnsEveryFailureIntoServerException) {
  ScopedServerTree tree;
  CapturingLogSink log;
  LogSinkScope scope(&log);
  const ServerRuntimeError noDescriptor =
      ServerRuntimeError::FromSystem(EMFILE, {}, 13, uint32_t{1024}, uint64_t{0}, WString(u"/c/en6.drs"));
  struct Case {
    const char* what;
    std::function<int()> body;
    std::optional<std::string> thrown;
    int result;
  };
  // The bodies that only throw spell out `-> int`, because their deduced type would be void and
  // would not fit std::function<int()>.
  const Case cases[] = {
      {"no failure", [] { return 7; }, std::nullopt, 7},
      {"server error", []() -> int { throw ServerRuntimeError(1, u"Nope"); },
       "com.toveld.server.ServerException: " + ToUtf8String(ServerRuntimeError(1, u"Nope").message), -1},
      {"out of memory", []() -> int { throw std::bad_alloc(); },
       "com.toveld.server.ServerException: An unknown error has occured", -1},
      {"JNI support", []() -> int { throw JNIException("Failed to get a class"); },
       "com.toveld.server.ServerException: An unknown error has occured", -1},
      {"no descriptor", [&]() -> int { throw noDescriptor; },
       "com.toveld.server.ServerException: " + ToUtf8String(noDescriptor.message), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuardNative(env_, "Test.native", -1, c.body), c.result) << c.what;
    EXPECT_EQ(TakeJavaException(env_), c.thrown) << c.what;
  }
  EXPECT_TRUE(log.Has(1, "Unknown error in the native Test.native"));
  EXPECT_EQ(log.Lines().size(), 2u);
  // The whole general log is compared, so the plain server error, the failed allocation and the
  // JNI failure must have written nothing there.
  EXPECT_EQ(tree.GeneralLogLines(), "Test.native failed: " + ToUtf8String(noDescriptor.message) + "\n");
  EXPECT_TRUE(noDescriptor.message.ends_with(u": Too many open files"));
}

}  // namespace
}  // namespace Toveld
