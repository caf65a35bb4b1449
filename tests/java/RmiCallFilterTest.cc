// The filter every call to the server's RMI objects is read through: the
// classes a call may hold and how large and deep it may be, checked on
// streams written as a client writes a call's arguments.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/java/support/ServerClasses.h"

namespace Toveld {
namespace {

constexpr jsize kLongestArray = 1'000'000;
constexpr int kDeepest = 20;
const std::string kRefused = "java.io.InvalidClassException: filter status: REJECTED";

class RmiCallFilterTest : public ::testing::Test {
 protected:
  RmiCallFilterTest() { filter_ = NewJavaObject(env_, "com/toveld/server/RmiCallFilter"); }

  // Writes `value` with an ObjectOutputStream and reads it back through the
  // filter: none when it was read, else the exception the read raised.
  std::optional<std::string> ReadBack(jobject value) {
    env_->PushLocalFrame(16);
    jobject bytesOut = NewJavaObject(env_, "java/io/ByteArrayOutputStream");
    jclass outClass = env_->FindClass("java/io/ObjectOutputStream");
    jobject out =
        env_->NewObject(outClass, env_->GetMethodID(outClass, "<init>", "(Ljava/io/OutputStream;)V"), bytesOut);
    env_->CallVoidMethod(out, MethodOf(env_, out, "writeObject", "(Ljava/lang/Object;)V"), value);
    env_->CallVoidMethod(out, MethodOf(env_, out, "flush", "()V"));
    EXPECT_FALSE(TakeJavaException(env_)) << "the value is written";
    jobject bytes = env_->CallObjectMethod(bytesOut, MethodOf(env_, bytesOut, "toByteArray", "()[B"));
    jclass bytesInClass = env_->FindClass("java/io/ByteArrayInputStream");
    jobject bytesIn = env_->NewObject(bytesInClass, env_->GetMethodID(bytesInClass, "<init>", "([B)V"), bytes);
    jclass inClass = env_->FindClass("java/io/ObjectInputStream");
    jobject in = env_->NewObject(inClass, env_->GetMethodID(inClass, "<init>", "(Ljava/io/InputStream;)V"), bytesIn);
    env_->CallVoidMethod(in, MethodOf(env_, in, "setObjectInputFilter", "(Ljava/io/ObjectInputFilter;)V"),
                         filter_);
    env_->CallObjectMethod(in, MethodOf(env_, in, "readObject", "()Ljava/lang/Object;"));
    std::optional<std::string> thrown = TakeJavaException(env_);
    env_->PopLocalFrame(nullptr);
    return thrown;
  }
  // An Object[] of `length` elements, each `element`.
  jobject Objects(jsize length, jobject element) {
    jclass objectClass = env_->FindClass("java/lang/Object");
    jobjectArray array = env_->NewObjectArray(length, objectClass, element);
    env_->DeleteLocalRef(objectClass);
    return array;
  }
  // `depth` Object[] of one element, each inside the one before; the
  // innermost holds null.
  jobject Nested(int depth) {
    jobject inner = nullptr;
    for (int i = 0; i < depth; ++i) {
      jobject outer = Objects(1, inner);
      if (inner != nullptr) env_->DeleteLocalRef(inner);
      inner = outer;
    }
    return inner;
  }
  // An Object[] holding `count` arrays of the longest length, each of its
  // elements the same string.
  jobject LongestArrays(int count) {
    jstring text = env_->NewStringUTF("value");
    jobject outer = Objects(count, nullptr);
    for (int i = 0; i < count; ++i) {
      jobject array = Objects(kLongestArray, text);
      env_->SetObjectArrayElement(static_cast<jobjectArray>(outer), i, array);
      env_->DeleteLocalRef(array);
    }
    env_->DeleteLocalRef(text);
    return outer;
  }

  JNIEnv* env_ = ServerClassesEnv();
  jobject filter_ = nullptr;
};

TEST_F(RmiCallFilterTest, CallsLargerOrDeeperThanAnyClientSendsAreRefused) {
  jclass stringClass = env_->FindClass("java/lang/String");
  struct Case {
    const char* what;
    jobject value;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"an int array of the longest length", env_->NewIntArray(kLongestArray), true},
      {"an int array one element longer", env_->NewIntArray(kLongestArray + 1), false},
      {"a string array one element longer", env_->NewObjectArray(kLongestArray + 1, stringClass, nullptr), false},
      {"arrays nested as deep as a call may go", Nested(kDeepest), true},
      {"one level deeper", Nested(kDeepest + 1), false},
      // A crawler's parameter names and values, both of the longest length.
      {"two arrays of the longest length", LongestArrays(2), true},
      {"five of them, more objects than a call may read", LongestArrays(5), false},
      {"a JDK class outside the server's types", NewJavaObject(env_, "java/util/ArrayList"), false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> thrown = ReadBack(c.value);
    if (c.admitted) {
      EXPECT_EQ(thrown, std::nullopt) << c.what;
    } else {
      EXPECT_EQ(thrown, kRefused) << c.what;
    }
    env_->DeleteLocalRef(c.value);
  }
  env_->DeleteLocalRef(stringClass);
}

}  // namespace
}  // namespace Toveld
