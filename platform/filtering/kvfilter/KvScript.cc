/*
 * Parses a control file into a KvScript, line by line and all or nothing. Parse checks the
 * signature line, then gives each directive's remaining words to Parse32, RestOfLine or
 * ParseElement, which read on from the same stream. A directive that is absent leaves its default
 * in place. A repeated number overwrites the earlier one, while text and elements accumulate in
 * file order.
 */
#include "platform/filtering/kvfilter/KvScript.h"

#include <cstdlib>
#include <sstream>

namespace Toveld {
namespace {

constexpr char kSignature[] = "KVFILTER SCRIPT";

bool ParseNumber(const std::string& word, int64_t& number) {
  if (word.empty()) return false;
  char* end = nullptr;
  number = std::strtoll(word.c_str(), &end, 10);
  // The whole word must be a number: "12x" stops at 'x' and is refused.
  return *end == '\0';
}

bool Parse32(std::istringstream& words, int32_t& number) {
  std::string word;
  int64_t value;
  // strtoll clamps on overflow, so a number too long even for 64 bits still falls outside the
  // 32-bit range and is refused.
  if (!(words >> word) || !ParseNumber(word, value) || value < INT32_MIN || value > INT32_MAX) return false;
  number = static_cast<int32_t>(value);
  return true;
}

// The rest of the line after one space, with its escapes undone.
bool RestOfLine(std::istringstream& words, std::string& text) {
  std::string raw;
  std::getline(words, raw);
  // Only one separating space goes; further ones belong to the text. With nothing left on the
  // line, the text is empty and valid.
  if (!raw.empty() && raw.front() == ' ') raw.erase(0, 1);
  text.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text.push_back(raw[i]);
      continue;
    }
    // A backslash at the end of the line escapes nothing and makes the line invalid.
    if (++i == raw.size()) return false;
    switch (raw[i]) {
      case 'n': text.push_back('\n'); break;
      case 'r': text.push_back('\r'); break;
      case 't': text.push_back('\t'); break;
      case '\\': text.push_back('\\'); break;
      default: return false;
    }
  }
  return true;
}

bool ParseElement(std::istringstream& words, KvScriptElement& element) {
  std::string name;
  if (!Parse32(words, element.valid) || !Parse32(words, element.type) || !(words >> name)) return false;
  if (name != "-") element.name = name;
  std::string value;
  // Read for every type, so a bad escape is refused even where the value is ignored.
  if (!RestOfLine(words, value)) return false;
  switch (element.type) {
    case 1:
    case 6: element.text = value; return true;
    case 2:
    case 3:
    case 5: return ParseNumber(value, element.number);
    case 7: {
      char* end = nullptr;
      element.fraction = std::strtod(value.c_str(), &end);
      // strtod on an empty string also stops at the terminator, hence the separate check.
      return !value.empty() && *end == '\0';
    }
    default: return true;
  }
}

}  // namespace

std::optional<KvScript> KvScript::Parse(const std::string& bytes) {
  std::istringstream lines(bytes);
  std::string line;
  if (!std::getline(lines, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != kSignature) return std::nullopt;
  KvScript script;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of spaces is not blank: its directive reads as empty and the script is refused.
    if (line.empty() || line.front() == '#') continue;
    std::istringstream words(line);
    std::string directive;
    words >> directive;
    bool ok;
    if (directive == "autorec") {
      ok = Parse32(words, script.autorec);
    } else if (directive == "format") {
      ok = Parse32(words, script.format);
    } else if (directive == "canfilter") {
      ok = Parse32(words, script.canFilter);
    } else if (directive == "filter") {
      ok = Parse32(words, script.filter);
    } else if (directive == "summary") {
      ok = Parse32(words, script.summary);
    } else if (directive == "text") {
      std::string text;
      ok = RestOfLine(words, text);
      script.text += text;
    } else if (directive == "element") {
      KvScriptElement element;
      ok = ParseElement(words, element);
      script.elements.push_back(std::move(element));
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  return script;
}

}  // namespace Toveld
