#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "collections/documents/Document.h"
#include "tests/parsers/ParserHostFixture.h"
#include "tests/parsers/plugin/HeldKvFilterState.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

// The test's own load of the held KeyView kit: its counts and its hold,
// shared with the load that Fennick makes.
class HeldKit {
 public:
  HeldKit() : handle_(::dlopen(HELD_KVFILTER_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error("cannot load the held KeyView kit");
    state_ = reinterpret_cast<HeldKvFilterStateFunction>(::dlsym(handle_, "HeldKvFilterStateOf"))();
    hold_ = reinterpret_cast<HeldKvFilterHoldFunction>(::dlsym(handle_, "HeldKvFilterHold"));
    hold_(false);
  }
  ~HeldKit() {
    hold_(false);
    ::dlclose(handle_);
  }
  HeldKit(const HeldKit&) = delete;
  HeldKit& operator=(const HeldKit&) = delete;

  HeldKvFilterState& state() { return *state_; }
  void Hold(bool hold) { hold_(hold); }

 private:
  void* handle_;
  HeldKvFilterState* state_;
  HeldKvFilterHoldFunction hold_;
};

// True once `done` holds; false after ten seconds.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Releases the document a parse hands over.
class ReleasingSink : public IAddDocument {
 public:
  void DocumentParsed(IDocument* document) override {
    if (document) document->Release();
  }
};

class KeyViewPoolStress : public ParserHostFixture {
 protected:
  void SetUp() override {
    LinkPlugin("libFennick.so", FENNICK_PATH);
    std::filesystem::create_directories(ParsersDir() + "filters");
    LinkPlugin("filters/libkvfilter.so", HELD_KVFILTER_PATH);
    LoadParsersXml(R"(
      <MimeMap MimeType="application/x-keyview" DLLName="Fennick.dll" FactoryName="KeyViewFilterFactory" IDocumenParser2="1"/>
      <MimeMap MimeType="application/x-keyview2" DLLName="Fennick.dll" FactoryName="KeyViewFilterFactory" IDocumenParser2="1"/>)");
  }

  void Parse(const std::string& path, const char16_t* mime = u"application/x-keyview") {
    ReleasingSink sink;
    parser().ParseDocument2(13, mime, WidenLatin1(path), 0, nullptr, &sink);
  }

  HeldKit kit_;
};

// Two loads of the library (two MIME types) share one pool of at most
// three workers; further files wait in its queue. Unloading the library
// releases every worker's context.
TEST_F(KeyViewPoolStress, AtMostThreeFilesAtOnceInOnePool) {
  const std::string path = WriteFile("a.doc", "text");
  kit_.Hold(true);
  std::vector<std::thread> parses;
  for (int i = 0; i < 6; ++i) {
    parses.emplace_back([&, i] { Parse(path, i % 2 ? u"application/x-keyview" : u"application/x-keyview2"); });
  }
  ASSERT_TRUE(Eventually([&] { return kit_.state().running == 3; }));
  // Longer than the pool waits before it adds a worker.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(kit_.state().running, 3);
  EXPECT_EQ(kit_.state().recognised, 0);
  kit_.Hold(false);
  for (std::thread& parse : parses) parse.join();
  EXPECT_EQ(kit_.state().recognised, 6);
  EXPECT_EQ(kit_.state().maxRunning, 3);
  EXPECT_GT(kit_.state().liveContexts, 0);

  parser().ResetForTesting();
  EXPECT_EQ(kit_.state().liveContexts, 0);
}

TEST_F(KeyViewPoolStress, AWorkersExceptionGivesNoDocumentAndTheWorkerGoesOn) {
  const std::string failing = WriteFile("a.throw", "text");
  IDocument* document = reinterpret_cast<IDocument*>(1);
  struct KeepSink : IAddDocument {
    IDocument** out;
    void DocumentParsed(IDocument* parsed) override { *out = parsed; }
  } keep;
  keep.out = &document;
  parser().ParseDocument2(13, u"application/x-keyview", WidenLatin1(failing), 0, nullptr, &keep);
  EXPECT_EQ(document, nullptr);
  Parse(WriteFile("b.doc", "text"));
  EXPECT_EQ(kit_.state().recognised, 2);
}

// Host functions for a library loaded by the test itself.
IDocument* NewDocument() { return new Document(); }
void DropLine(int, const char*, const FormatArg*, size_t) {}
void DropGeneralLine(const char*, const FormatArg*, size_t) {}
const WChar* NoTempFolder() { return nullptr; }

// A parse whose file is still queued when the library is unloaded gives no
// document at once instead of waiting for ever; files in progress finish.
TEST(KeyViewPoolUnloadStress, QueuedFilesCompleteWhenThePoolStops) {
  HeldKit kit;
  TempFolder tree;
  std::filesystem::create_directories(tree.Child("filters"));
  std::filesystem::create_symlink(FENNICK_PATH, tree.Child("libFennick.so"));
  std::filesystem::create_symlink(HELD_KVFILTER_PATH, tree.Child("filters/libkvfilter.so"));
  void* fennick = ::dlopen(tree.Child("libFennick.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(fennick, nullptr) << ::dlerror();
  const HostCallbacks host{NewDocument, nullptr, DropLine, DropGeneralLine, NoTempFolder, nullptr};
  reinterpret_cast<ToveldInitializeDLLFunction>(::dlsym(fennick, kToveldInitializeDLLExport))(&host);
  reinterpret_cast<InitializeDLLFunction>(::dlsym(fennick, kInitializeDLLExport))();
  const auto factory = reinterpret_cast<ParserFactoryFunction>(::dlsym(fennick, "KeyViewFilterFactory"));

  const std::string file = tree.Child("a.doc");
  const std::u16string path = WidenLatin1(file);
  kit.Hold(true);
  std::atomic<int> finished{0};
  std::vector<std::thread> parses;
  for (int i = 0; i < 4; ++i) {
    parses.emplace_back([&] {
      auto* object = static_cast<IDocumentParser2*>(factory());
      IDocument* document = object->ParseFile(path.c_str(), 13, nullptr);
      object->Release();
      EXPECT_EQ(document, nullptr);
      ++finished;
    });
  }
  ASSERT_TRUE(Eventually([&] { return kit.state().running == 3; }));
  std::thread unload([&] { reinterpret_cast<UnloadDLLFunction>(::dlsym(fennick, kUnloadDLLExport))(); });
  EXPECT_TRUE(Eventually([&] { return finished == 1; }));
  EXPECT_EQ(kit.state().running, 3);
  kit.Hold(false);
  for (std::thread& parse : parses) parse.join();
  unload.join();
  EXPECT_EQ(kit.state().recognised, 3);
  EXPECT_EQ(kit.state().liveContexts, 0);
  ::dlclose(fennick);
}

}  // namespace
}  // namespace Toveld
