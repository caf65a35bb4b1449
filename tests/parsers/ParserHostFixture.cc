/*
 * Builds the folders, links and parsers.xml that the host reads, and converts documents and text
 * for comparison. The constructor makes the folders before a test links plug-ins; LoadParsersXml
 * then writes the file and reloads the registry, and TearDown resets it.
 */
#include "tests/parsers/ParserHostFixture.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "runtime/Utf8.h"

namespace Toveld {

// Links to this same file give the host the image already loaded here, so host and test see one
// set of counters.
CountingPlugin::CountingPlugin() : handle_(::dlopen(COUNTING_PARSER_PATH, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) throw std::runtime_error("cannot load the counting plug-in");
  counts_ = reinterpret_cast<CountingParserCountsFunction>(::dlsym(handle_, "CountingParserCountsOf"))();
  hold_ = reinterpret_cast<CountingParserHoldFunction>(::dlsym(handle_, "CountingParserHoldParses"));
}

CountingPlugin::~CountingPlugin() { ::dlclose(handle_); }

ParserHostFixture::ParserHostFixture() {
  std::filesystem::create_directories(ParsersDir());
  std::filesystem::create_directories(TempDir());
}

// Runs before the members of the test class are destroyed, so the host lets go of its libraries
// while the test's own handle still holds the image.
void ParserHostFixture::TearDown() { parser().ResetForTesting(); }

void ParserHostFixture::LinkPlugin(const std::string& name, const std::string& target) {
  std::filesystem::create_symlink(target, ParsersDir() + name);
}

void ParserHostFixture::LoadParsersXml(const std::string& body) {
  WriteWholeFile(server_.BinDir() + "parsers.xml", "<?xml version=\"1.0\"?>\n<Parsers>\n" + body + "</Parsers>\n");
  parser().LoadParsers();
}

std::string TextAndRelease(IDocument* document) {
  if (document == nullptr) return "(none)";
  std::string text;
  // Copied before Release, which may free the text.
  AppendUtf8CodePoints(document->GetText(), text);
  document->Release();
  return text;
}

std::string Utf16Bytes(const std::string& utf8, bool bigEndian) {
  std::string bytes;
  for (const WChar unit : UTF8ToWide(utf8)) {
    // The unit 0x20AC has low byte AC and high byte 20, so big-endian gives 20 AC and
    // little-endian AC 20.
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

bool ParserHostFixture::GeneralLogHas(const std::string& line) const {
  return GeneralLog().find(line + "\n") != std::string::npos;
}

std::string ParserHostFixture::WriteFile(const std::string& name, const std::string& bytes) const {
  const std::string path = server_.tree().Child(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteWholeFile(path, bytes);
  return path;
}

}  // namespace Toveld
