// A parser plug-in for the parser host's tests. It counts the host's calls
// of its exports and offers one parser of each kind the host handles:
//   CountingParserFactory  IDocumentParser, parses memory;
//   FileOnlyParserFactory  IDocumentParser that parses only files;
//   SecondParserFactory    IDocumentParser2.
// A document's text is its bytes, one unit per byte; a document whose bytes
// are "throw" makes the parser throw. While parses are held
// (CountingParserHoldParses) every parse waits until they are let go.
// The tests read the counts through their own load of this file, which
// keeps the host's releases from unmapping it.
//
// Built without ToveldInitializeDLL when TEST_PLUGIN_WITHOUT_INITIALIZE is
// defined.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "parsers/ParserContract.h"
#include "tests/parsers/plugin/CountingParserCounts.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace Toveld {
namespace {

CountingParserCounts counts;
// Stored again by every load, also while parses of another load run.
std::atomic<CreateDocumentFunction> createDocument{nullptr};

std::mutex holdMutex;
std::condition_variable holdChanged;
bool holding = false;

// Waits while parses are held; counts the parse as running meanwhile.
void PassHold() {
  ++counts.running;
  std::unique_lock lock(holdMutex);
  holdChanged.wait(lock, [] { return !holding; });
  lock.unlock();
  --counts.running;
}

IDocument* DocumentOf(const char* data, size_t length) {
  const std::string bytes(data, length);
  if (bytes == "throw") throw std::runtime_error("parser failure");
  std::u16string text(bytes.begin(), bytes.end());
  IDocument* document = createDocument.load()();
  document->SetText(text.c_str());
  return document;
}

IDocument* DocumentOfFile(const WChar* path) {
  std::string name;
  for (const WChar* p = path; *p; ++p) name.push_back(static_cast<char>(*p));
  {
    std::lock_guard lock(holdMutex);
    counts.lastFile = name;
  }
  FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return nullptr;
  std::string bytes;
  char buffer[256];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return DocumentOf(bytes.data(), bytes.size());
}

template <typename I>
class Counted : public InterfaceImpl<I> {
 public:
  Counted() { ++counts.liveParsers; }

 protected:
  ~Counted() override { --counts.liveParsers; }
};

class CountingParser : public Counted<IDocumentParser> {
 public:
  explicit CountingParser(bool buffers) : buffers_(buffers) {}
  IDocument* Parse(const char* data, int length, int, bool*, bool*, IString*, IStringArray*) override {
    PassHold();
    return DocumentOf(data, static_cast<size_t>(length));
  }
  IDocument* ParseFile(const WChar* path, int, bool*, bool*, IString*, IStringArray*) override {
    PassHold();
    return DocumentOfFile(path);
  }
  bool CanParseBuffer() override { return buffers_; }

 private:
  bool buffers_;
};

class SecondParser : public Counted<IDocumentParser2> {
 public:
  IDocument* Parse(const char* data, int length, int, IParserControl* control) override {
    counts.sawControl = control != nullptr;
    return DocumentOf(data, static_cast<size_t>(length));
  }
  IDocument* ParseFile(const WChar* path, int, IParserControl* control) override {
    counts.sawControl = control != nullptr;
    return DocumentOfFile(path);
  }
  bool CanParseBuffer() override { return true; }
};

}  // namespace
}  // namespace Toveld

using namespace Toveld;

#ifndef TEST_PLUGIN_WITHOUT_INITIALIZE
PLUGIN_EXPORT void ToveldInitializeDLL(const HostCallbacks* callbacks) {
  ++counts.toveldInitialize;
  createDocument = callbacks->CreateDocument;
}
#endif

PLUGIN_EXPORT void InitializeDLL() { ++counts.initialize; }

PLUGIN_EXPORT void UnloadDLL() { ++counts.unload; }

PLUGIN_EXPORT void* CountingParserFactory() {
  ++counts.factory;
  return static_cast<IDocumentParser*>(new CountingParser(true));
}

PLUGIN_EXPORT void* FileOnlyParserFactory() {
  ++counts.factory;
  return static_cast<IDocumentParser*>(new CountingParser(false));
}

PLUGIN_EXPORT void* SecondParserFactory() {
  ++counts.factory;
  return static_cast<IDocumentParser2*>(new SecondParser());
}

PLUGIN_EXPORT CountingParserCounts* CountingParserCountsOf() { return &counts; }

PLUGIN_EXPORT void CountingParserHoldParses(bool hold) {
  {
    std::lock_guard lock(holdMutex);
    holding = hold;
  }
  holdChanged.notify_all();
}
