#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <memory>

#include "collections/Document.h"
#include "parsers/ParserContract.h"
#include "parsers/fennick/FileTime.h"
#include "parsers/fennick/InitializationCount.h"

namespace Toveld {
namespace {

// The library's exports, called as a host calls them.
class FennickTest : public ::testing::Test {
 protected:
  FennickTest() : handle_(::dlopen(FENNICK_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~FennickTest() override {
    if (handle_) ::dlclose(handle_);
  }

  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(::dlsym(handle_, name));
  }

  // Parses "text" with the library's text parser; null when it makes no
  // document.
  IDocument* ParseText() {
    auto* object = static_cast<IDocumentParser*>(Export<ParserFactoryFunction>("TextParserFactory")());
    IDocument* document = object->Parse("text", 4, 13, nullptr, nullptr, nullptr, nullptr);
    object->Release();
    return document;
  }

  void* handle_;
};

std::atomic<int> madeByA{0};
std::atomic<int> madeByB{0};
IDocument* CreateA() {
  ++madeByA;
  return new Document();
}
IDocument* CreateB() {
  ++madeByB;
  return new Document();
}
void NoLog(int, const char*, const FormatArg*, size_t) {}
void NoGeneralLog(const char*, const FormatArg*, size_t) {}

TEST_F(FennickTest, LaterHostTablesReplaceEarlierOnes) {
  ASSERT_NE(handle_, nullptr) << ::dlerror();
  const auto initialize = Export<ToveldInitializeDLLFunction>(kToveldInitializeDLLExport);
  const HostCallbacks a{CreateA, nullptr, NoLog, NoGeneralLog, nullptr, nullptr};
  const HostCallbacks b{CreateB, nullptr, NoLog, NoGeneralLog, nullptr, nullptr};
  initialize(&a);
  initialize(&b);
  IDocument* document = ParseText();
  ASSERT_NE(document, nullptr);
  document->Release();
  EXPECT_EQ(madeByA, 0);
  EXPECT_EQ(madeByB, 1);
}

// Two loads of the library initialise it twice and unload it twice; the
// parsers keep working until the last unload.
TEST_F(FennickTest, InitialisedAndUnloadedOncePerLoad) {
  ASSERT_NE(handle_, nullptr) << ::dlerror();
  const HostCallbacks host{CreateA, nullptr, NoLog, NoGeneralLog, nullptr, nullptr};
  for (int load = 0; load < 2; ++load) {
    Export<ToveldInitializeDLLFunction>(kToveldInitializeDLLExport)(&host);
    Export<InitializeDLLFunction>(kInitializeDLLExport)();
  }
  Export<UnloadDLLFunction>(kUnloadDLLExport)();
  IDocument* document = ParseText();
  ASSERT_NE(document, nullptr);
  document->Release();
  Export<UnloadDLLFunction>(kUnloadDLLExport)();
  Export<UnloadDLLFunction>(kUnloadDLLExport)();
}

TEST(InitializationCountTest, FirstEnterAndLastLeave) {
  InitializationCount count;
  EXPECT_FALSE(count.Leave());
  EXPECT_TRUE(count.Enter());
  EXPECT_FALSE(count.Enter());
  EXPECT_FALSE(count.Leave());
  EXPECT_TRUE(count.Leave());
  EXPECT_FALSE(count.Leave());
  EXPECT_TRUE(count.Enter());
}

TEST(FileTimeTest, SecondsSince1970) {
  EXPECT_EQ(FileTimeToTime(116444736000000000ull), 0);
  EXPECT_EQ(FileTimeToTime(116444736000000000ull + 15 * 10000000ull + 9999999), 15);
  // 2001-09-09 01:46:40 UTC.
  EXPECT_EQ(FileTimeToTime(126444736000000000ull), 1000000000);
  EXPECT_EQ(FileTimeToTime(0), -11644473600);
}

}  // namespace
}  // namespace Toveld
