/*
 * Loads the parser library with dlopen and drives it through its exported functions. A test hands
 * over a table of host callbacks, gets a parser from a factory export, parses, and releases the
 * parser before the document. The callbacks create the documents and count them in process-wide
 * counters. The last two tests need no loaded library: they call the initialization count and the
 * file time conversion directly.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "collections/documents/Document.h"
#include "parsers/ParserContract.h"
#include "parsers/fennick/FileTime.h"
#include "parsers/fennick/InitializationCount.h"
#include "runtime/Utf8.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

// The library's exports, called as a host calls them.
class FennickTest : public ::testing::Test {
 protected:
  // A failed load only leaves handle_ null, so each test asserts on it first, while dlerror still
  // holds the reason.
  FennickTest() : handle_(::dlopen(FENNICK_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~FennickTest() override {
    if (handle_) ::dlclose(handle_);
  }

  // F must match the export's real signature, since the cast checks nothing. In glibc a null
  // handle means RTLD_DEFAULT, which would search the whole program instead of failing.
  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(::dlsym(handle_, name));
  }

  // Parses "text" with the library's text parser; null when it makes no
  // document.
  IDocument* ParseText() {
    auto* object = static_cast<IDocumentParser*>(Export<ParserFactoryFunction>("TextParserFactory")());
    IDocument* document = object->Parse("text", 4, 13, nullptr, nullptr, nullptr, nullptr);
    // The document outlives its parser and belongs to the caller, who must release it.
    object->Release();
    return document;
  }

  void* handle_;
};

// These counts are never reset, so they run on from test to test within one process.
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
  // Both tables were handed over before the parse, so one document means no call to CreateA and
  // one to CreateB.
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
  // One of two loads is undone here, so the parse below must still succeed.
  Export<UnloadDLLFunction>(kUnloadDLLExport)();
  IDocument* document = ParseText();
  ASSERT_NE(document, nullptr);
  document->Release();
  Export<UnloadDLLFunction>(kUnloadDLLExport)();
  // This third unload has no load to match it; it only has to return.
  Export<UnloadDLLFunction>(kUnloadDLLExport)();
}

// The callback is a plain function without context, so the folder is a global, which also keeps
// the returned pointer valid.
std::u16string filterTempFolder;
const WChar* FilterTempFolder() { return filterTempFolder.c_str(); }

// The filter libraries are found beside the library's own file, under
// whatever name and however deep it was loaded.
TEST(FennickFolderTest, FilterLibrariesAreFoundBesideTheLibraryAtAnyDepth) {
  TempFolder tree;
  std::string folder = tree.path();
  // Three names of 120 characters and their slashes add 363 characters to the path, while each
  // name stays below the usual limit of 255.
  for (int i = 0; i < 3; ++i) folder += "/" + std::string(120, 'd');
  std::filesystem::create_directories(folder + "/filters");
  std::filesystem::create_symlink(FENNICK_PATH, folder + "/libFennick.so");
  std::filesystem::create_symlink(QUERY_PATH, folder + "/libquery.so");
  std::filesystem::create_symlink(KVFILTER_PATH, folder + "/filters/libkvfilter.so");
  const std::string file = folder + "/a.txt";
  WriteWholeFile(file, "filtered");
  filterTempFolder = WidenLatin1(tree.path() + "/");

  // glibc recognises a file that is already loaded even under another name, so the symlink's path
  // counts only if no earlier handle still holds the library.
  void* handle = ::dlopen((folder + "/libFennick.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  const HostCallbacks host{CreateA, nullptr, NoLog, NoGeneralLog, FilterTempFolder, nullptr};
  reinterpret_cast<ToveldInitializeDLLFunction>(::dlsym(handle, kToveldInitializeDLLExport))(&host);
  reinterpret_cast<InitializeDLLFunction>(::dlsym(handle, kInitializeDLLExport))();
  const std::u16string path = WidenLatin1(file);

  auto* keyView = static_cast<IDocumentParser2*>(reinterpret_cast<ParserFactoryFunction>(
      ::dlsym(handle, "KeyViewFilterFactory"))());
  IDocument* document = keyView->ParseFile(path.c_str(), 13, nullptr);
  keyView->Release();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(ToUtf8String(document->GetText()), "filtered");
  document->Release();

  auto* filter = static_cast<IDocumentParser*>(reinterpret_cast<ParserFactoryFunction>(
      ::dlsym(handle, "IFilterParserFactory"))());
  document = filter->ParseFile(path.c_str(), 13, nullptr, nullptr, nullptr, nullptr);
  filter->Release();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(ToUtf8String(document->GetText()), "filtered");
  document->Release();

  reinterpret_cast<UnloadDLLFunction>(::dlsym(handle, kUnloadDLLExport))();
  ::dlclose(handle);
}

TEST(InitializationCountTest, FirstEnterAndLastLeave) {
  InitializationCount count;
  EXPECT_FALSE(count.Leave());
  EXPECT_TRUE(count.Enter());
  EXPECT_FALSE(count.Enter());
  EXPECT_FALSE(count.Leave());
  EXPECT_TRUE(count.Leave());
  // Leaving at zero must not push the count below it, or the next Enter would not be a first one.
  EXPECT_FALSE(count.Leave());
  EXPECT_TRUE(count.Enter());
}

TEST(FileTimeTest, SecondsSince1970) {
  EXPECT_EQ(FileTimeToTime(116444736000000000ull), 0);
  // Ten million ticks make a second, and the fraction is dropped: 15.9999999 seconds give 15.
  EXPECT_EQ(FileTimeToTime(116444736000000000ull + 15 * 10000000ull + 9999999), 15);
  // 2001-09-09 01:46:40 UTC.
  EXPECT_EQ(FileTimeToTime(126444736000000000ull), 1000000000);
  // Times before 1970 come out negative, so the subtraction must not wrap as unsigned.
  EXPECT_EQ(FileTimeToTime(0), -11644473600);
}

}  // namespace
}  // namespace Toveld
