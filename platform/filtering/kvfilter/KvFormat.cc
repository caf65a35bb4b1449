/*
 * Classifies a file by its leading bytes alone, trying the narrowest test first. Scripts and most
 * HTML would also pass as plain text, so IsText must come last. The functions keep no state and
 * copy nothing, working on views of the caller's bytes.
 */
#include "platform/filtering/kvfilter/KvFormat.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Toveld {
namespace {

constexpr std::string_view kScriptSignature = "KVFILTER SCRIPT";
constexpr std::string_view kHtmlSignatures[] = {"<!doctype html", "<html", "<head", "<body", "<title"};
constexpr size_t kTextProbe = 4096;

// The prefix must be lower case, as only the text is folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsHtml(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  while (!bytes.empty() && (bytes.front() == ' ' || (bytes.front() >= '\t' && bytes.front() <= '\r'))) {
    bytes.remove_prefix(1);
  }
  return std::any_of(std::begin(kHtmlSignatures), std::end(kHtmlSignatures),
                     [&](std::string_view signature) { return StartsWithNoCase(bytes, signature); });
}

bool IsText(std::string_view bytes) {
  const std::string_view probe = bytes.substr(0, kTextProbe);
  return std::all_of(probe.begin(), probe.end(), [](char c) {
    // The unsigned cast lets bytes from 0x80 up pass as text; as signed chars they would be
    // negative and fail.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  });
}

}  // namespace

KvFormat RecognizeFormat(const std::string& bytes) {
  if (bytes.empty()) return KvFormat::None;
  // Only the prefix is compared here; KvScript::Parse later demands that the whole first line
  // match.
  if (bytes.compare(0, kScriptSignature.size(), kScriptSignature) == 0) return KvFormat::Script;
  if (IsHtml(bytes)) return KvFormat::Html;
  if (IsText(bytes)) return KvFormat::Text;
  return KvFormat::None;
}

}  // namespace Toveld
