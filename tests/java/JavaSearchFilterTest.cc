// Java search filters in a running VM, over the test filter jar deployed in
// the filters folder: the class's answers, its exceptions, objects that
// cannot be made (all failing closed), and calls from threads the VM does
// not know.
#include "collections/filters/JavaSearchFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "collections/filters/SearchFilters.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaNativeGate.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/JavaVirtualMachine.h"
#include "tests/java/support/TestJavaVM.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

constexpr char16_t kModulo[] = u"com.toveld.test.ModuloFilter";

class JavaSearchFilterTest : public ::testing::Test {
 protected:
  JavaSearchFilterTest() : vm_(StartTestJavaVM()) {
    std::filesystem::create_directories(FiltersDir());
    std::filesystem::copy_file(TestFiltersJarPath(), FiltersDir() + "test.jar");
  }
  void TearDown() override { SearchFilters::Instance().ResetForTesting(); }

  std::shared_ptr<ISearchFilter> Make(const WString& className, const WString& jar = u"test.jar") {
    return ShareSearchFilter(new JavaSearchFilter(3, jar, className));
  }
  // The documents 0 to 7 that `filter` allows.
  static std::vector<int32_t> Allowed(ISearchFilter& filter) {
    std::vector<int32_t> allowed;
    for (int32_t document = 0; document < 8; ++document) {
      if (filter.AllowDocument(document)) allowed.push_back(document);
    }
    return allowed;
  }
  std::string FiltersDir() const { return server_.BinDir() + "filters/"; }
  // JNI_OK when the calling thread is attached, JNI_EDETACHED when not.
  jint AttachState() const {
    void* env = nullptr;
    return vm_->GetEnv(&env, JNI_VERSION_1_2);
  }

  JavaVM* vm_;
  ScopedServerTree server_;
  CapturingLogSink log_;
  LogSinkScope logScope_{&log_};
};

TEST_F(JavaSearchFilterTest, AnswersAsTheClassDoesForTheContextItWasGiven) {
  std::shared_ptr<ISearchFilter> filter = Make(kModulo);
  EXPECT_EQ(Allowed(*filter), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  filter->SetQueryContext(3);
  EXPECT_EQ(Allowed(*filter), (std::vector<int32_t>{0, 3, 6}));
  filter->SetQueryContext(2);
  EXPECT_EQ(Allowed(*filter), (std::vector<int32_t>{0, 2, 4, 6}));
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(JavaSearchFilterTest, ExceptionsAreLoggedWithTheirCauseClearedAndFailClosed) {
  std::shared_ptr<ISearchFilter> filter = Make(kModulo);
  filter->SetQueryContext(2);
  // allowDocument throws for a negative document: that document is refused,
  // the next call works.
  EXPECT_FALSE(filter->AllowDocument(-4));
  EXPECT_TRUE(filter->AllowDocument(4));

  // setFilterContext throws for a negative context: the search it was for
  // fails with the exception, the next search's context works again.
  WString message;
  EXPECT_EQ(Testing::ErrorCodeOf([&] { filter->SetQueryContext(-1); }, &message), kErrorSearchFilterUnavailable);
  EXPECT_EQ(message, u"The search filter 3 cannot be used: setFilterContext threw java.lang.IllegalArgumentException: "
                     u"negative context -1");
  filter->SetQueryContext(4);
  EXPECT_EQ(Allowed(*filter), (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(server_.GeneralLogLines(),
            "AllowDocument threw an exception for filter id 3: java.lang.IllegalStateException: negative document -4\n"
            "SetQueryContext threw an exception for filter id 3: java.lang.IllegalArgumentException: negative context "
            "-1\n");
}

// A filter whose object cannot be made is not made: the general log and
// the error tell why, so that the search that wanted it fails with it.
TEST_F(JavaSearchFilterTest, ObjectsThatCannotBeMadeRaiseTheirCause) {
  WriteWholeFile(FiltersDir() + "damaged.jar", "not a zip archive");
  const struct {
    WString jar;
    WString className;
    std::string cause;
  } cases[] = {
      {u"test.jar", u"com.toveld.test.Missing", "java.lang.ClassNotFoundException: com.toveld.test.Missing"},
      {u"test.jar", u"com.toveld.test.NotAFilter", "com.toveld.test.NotAFilter is not a com.toveld.SearchFilter"},
      {u"missing.jar", kModulo, "java.io.FileNotFoundException: " + FiltersDir() + "missing.jar is not a file"},
      {u"damaged.jar", kModulo, "java.util.zip.ZipException: zip END header not found"},
  };
  for (const auto& c : cases) {
    const std::string line = "Can't create object " + ToUtf8String(c.className) + " in jar " + FiltersDir() +
                             ToUtf8String(c.jar) + ": " + c.cause;
    SCOPED_TRACE(line);
    ResetGeneralLogForTesting();
    std::filesystem::remove(server_.GeneralLogPath());
    EXPECT_EQ(Testing::ErrorCodeOf([&] { Make(c.className, c.jar); }), kErrorSearchFilterUnavailable);
    EXPECT_EQ(server_.GeneralLogLines(), line + "\n");
  }
}

TEST_F(JavaSearchFilterTest, WithoutARunningVMNoFilterIsMadeAndAMadeOneFailsItsSearch) {
  std::shared_ptr<ISearchFilter> made = Make(kModulo);
  {
    g_javaVM = nullptr;
    struct Restore {
      JavaVM* vm;
      ~Restore() { g_javaVM = vm; }
    } restore{vm_};
    EXPECT_EQ(Testing::ErrorCodeOf([&] { Make(kModulo); }), kErrorSearchFilterUnavailable);
    EXPECT_EQ(Testing::ErrorCodeOf([&] { made->SetQueryContext(1); }), kErrorSearchFilterUnavailable);
    EXPECT_TRUE(Allowed(*made).empty());
  }
  EXPECT_EQ(server_.GeneralLogLines(),
            "Can't create object com.toveld.test.ModuloFilter in jar " + FiltersDir() + "test.jar: no Java VM runs\n");
  EXPECT_EQ(Allowed(*made).size(), 8u);
}

TEST_F(JavaSearchFilterTest, ThreadsAreAttachedForEachCallAndDetachedAfter) {
  std::shared_ptr<ISearchFilter> filter = Make(kModulo);
  filter->SetQueryContext(3);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int32_t document = t; document < 200; document += 4) {
        if (filter->AllowDocument(document) != (document % 3 == 0)) ++wrong[t];
        if (AttachState() != JNI_EDETACHED) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  // The test's own thread was attached before the calls and still is.
  EXPECT_EQ(AttachState(), JNI_OK);
}

// A search held in a filter's Java code when the server's stop can wait for
// it no longer ends with the stop's error once Java comes back, and no
// later call of the filter reaches Java.
TEST_F(JavaSearchFilterTest, ASearchTheStopLeavesBehindEndsWithTheStopsError) {
  std::shared_ptr<ISearchFilter> filter = Make(u"com.toveld.test.SleepingFilter");
  JNIEnv* env = nullptr;
  ASSERT_EQ(vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2), JNI_OK);
  jclass system = env->FindClass("java/lang/System");
  const jmethodID get = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
  const jmethodID set =
      env->GetStaticMethodID(system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
  jstring key = env->NewStringUTF("com.toveld.test.SleepingFilter");
  // Where the filter's calls are: "in", "out", or what the test set.
  const auto where = [&] {
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, get, key));
    const std::string text = value == nullptr ? "" : ToUtf8String(JStringToWString(env, value));
    if (value != nullptr) env->DeleteLocalRef(value);
    return text;
  };
  struct Reopen {
    ~Reopen() { ReopenJavaNativesForTesting(); }
  } reopen;

  int32_t code = 0;
  std::thread search([&] {
    // As the search native does.
    const JavaNativeCall call;
    code = Testing::ErrorCodeOf([&] { filter->AllowDocument(2000); });
  });
  while (where() != "in") std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(CloseJavaNatives(ServerRuntimeError(kErrorServerStopping), std::chrono::milliseconds(50)));
  search.join();
  EXPECT_EQ(code, kErrorServerStopping);
  EXPECT_EQ(where(), "out");

  jstring untouched = env->NewStringUTF("untouched");
  env->DeleteLocalRef(env->CallStaticObjectMethod(system, set, key, untouched));
  EXPECT_EQ(Testing::ErrorCodeOf([&] { filter->AllowDocument(0); }), kErrorServerStopping);
  EXPECT_EQ(Testing::ErrorCodeOf([&] { filter->SetQueryContext(1); }), kErrorServerStopping);
  EXPECT_EQ(where(), "untouched");
  for (jobject local : {static_cast<jobject>(system), static_cast<jobject>(key), static_cast<jobject>(untouched)}) {
    env->DeleteLocalRef(local);
  }
}

// With a VM to tell, the registry offers only the Java filters whose object
// can be made, as crawler types are offered; asking for one that cannot be
// made raises why, without trying again.
TEST_F(JavaSearchFilterTest, TheRegistryOffersTheJavaFiltersOfFiltersXmlThatCanBeMade) {
  WriteWholeFile(server_.BinDir() + "filters.xml", R"(<Filters>
      <Filter FilterID="9" Name="Modulo"><Location Jar="test.jar" Assembly="Ignored" Class="com.toveld.test.ModuloFilter"/></Filter>
      <Filter FilterID="10" Name="Unfit"><Location Jar="test.jar" Class="com.toveld.test.NotAFilter"/></Filter>
    </Filters>)");
  SearchFilters::Instance().Reload();
  std::vector<SearchFilterInfo> offered;
  SearchFilters::Instance().GetAvailableSearchFilters(offered);
  EXPECT_EQ(offered, (std::vector<SearchFilterInfo>{{9, u"Modulo", u""}}));
  const std::string unmade = "Can't create object com.toveld.test.NotAFilter in jar " + FiltersDir() +
                             "test.jar: com.toveld.test.NotAFilter is not a com.toveld.SearchFilter";
  EXPECT_NE(server_.GeneralLogLines().find(unmade + "\nSearch filter Unfit (id 10) is not available\n"),
            std::string::npos);

  std::shared_ptr<ISearchFilter> filter = SearchFilters::Instance().GetFilter(9);
  ASSERT_TRUE(filter);
  filter->SetQueryContext(5);
  EXPECT_EQ(Allowed(*filter), (std::vector<int32_t>{0, 5}));
  const size_t logged = server_.GeneralLogLines().size();
  WString message;
  EXPECT_EQ(Testing::ErrorCodeOf([&] { SearchFilters::Instance().GetFilter(10); }, &message),
            kErrorSearchFilterUnavailable);
  EXPECT_EQ(message, u"The search filter 10 cannot be used: " + UTF8ToWide(unmade));
  EXPECT_EQ(server_.GeneralLogLines().size(), logged);
}

}  // namespace
}  // namespace Toveld
