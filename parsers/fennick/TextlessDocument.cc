/*
 * Names documents for the log, tests raw bytes and decoded text for anything but white space, and
 * logs the mismatch when a caller finds text in the first but not in the second.
 */
#include "parsers/fennick/TextlessDocument.h"

#include <algorithm>
#include <cstdint>

#include "parsers/fennick/HostFunctions.h"
#include "runtime/FileSystem.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

bool IsWhite(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string DocumentNameOfUrl(std::string_view url) {
  std::string name;
  if (url.empty()) return name;
  name.reserve(url.size() + 2);
  name += '<';
  name += url;
  name += '>';
  return name;
}

std::string DocumentNameOfPath(const WChar* path) {
  std::string name;
  AppendSystemName(NamedPath(path).c_str(), name);
  return name;
}

// NUL is skipped so that UTF-16 blanks do not count: the bytes 20 00 hold no text, 41 00 do. Empty
// input holds none.
bool BytesHoldText(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return c != '\0' && !IsWhite(static_cast<unsigned char>(c)); });
}

// Unlike in BytesHoldText, a NUL unit counts as text here.
bool TextHoldsText(WStringView text) {
  return std::any_of(text.begin(), text.end(), [](WChar c) { return !IsWhite(c); });
}

void ReportTextlessDocument(const std::string& name, size_t bytes, std::string_view charset, std::string_view why) {
  const std::string reason = why.empty() ? std::string() : " (" + std::string(why) + ")";
  // The cast gives the count the 64-bit width that %I64d names.
  HostLog(2, "No text in %s: its %I64d bytes read as %s give none%s", name.empty() ? "a document" : name,
          static_cast<int64_t>(bytes), std::string(charset), reason);
}

}  // namespace Toveld
