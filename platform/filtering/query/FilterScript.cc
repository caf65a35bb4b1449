/*
 * Loads a file into an immutable FilterScript and copies its values out as PROPVARIANTs. Load
 * reads the whole file, lets ParseScript handle one that begins with the signature, and otherwise
 * accepts only a ".txt" name. ParseScript appends steps and properties in file order, and one bad
 * directive rejects the file. Strings are held as UTF-16 and converted when CopyTo hands them out,
 * each call making fresh memory that the receiver must free.
 */
#include "platform/filtering/query/FilterScript.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/filtering/TaskMemory.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

constexpr char kSignature[] = "IFILTER SCRIPT";

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool EndsWithTxt(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = AsciiToLower(c);
  return end == ".txt";
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The text of a directive: UTF-8 with escapes. False for a bad escape.
bool Unescape(const std::string& raw, std::u16string& text) {
  const std::u16string in = DecodeUtf8Strict(raw);
  text.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != u'\\') {
      text.push_back(in[i]);
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case u'n': text.push_back(u'\n'); break;
      case u'r': text.push_back(u'\r'); break;
      case u't': text.push_back(u'\t'); break;
      case u'\\': text.push_back(u'\\'); break;
      case u'u': {
        if (i + 4 >= in.size()) return false;
        int unit = 0;
        for (int k = 1; k <= 4; ++k) {
          const int digit = HexDigit(in[i + k]);
          if (digit < 0) return false;
          // Four digits give at most 0xFFFF, so the unit fits char16_t. For "00e9" it runs 0, 0,
          // 14, 233.
          unit = unit * 16 + digit;
        }
        text.push_back(static_cast<char16_t>(unit));
        // Skips the four digits; the loop's own increment then steps past the last one.
        i += 4;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// Base 0 lets strtoull take both decimal and "0x" numbers. The value must fit 32 unsigned bits, so
// a result code is written as 0x80004005. The text "-1" wraps to a 64-bit maximum and is refused.
bool ParseCode(const std::string& word, HRESULT& code) {
  if (word.empty()) return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
  if (*end != '\0' || value > UINT32_MAX) return false;
  code = MakeHResult(static_cast<uint32_t>(value));
  return true;
}

// "TYPE TEXT" of a value or a property.
bool ParseValue(std::istringstream& line, ScriptValue& value) {
  std::string type;
  line >> type;
  std::string rest;
  std::getline(line, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  if (type == "i4") {
    HRESULT number;
    // Shares the result-code parser, so a negative value is written as its 32-bit pattern:
    // 0xFFFFFFFF for -1.
    if (!ParseCode(rest, number)) return false;
    value.type = VT_I4;
    value.number = number;
    return true;
  }
  if (type == "lpstr") {
    value.type = VT_LPSTR;
  } else if (type == "lpwstr") {
    value.type = VT_LPWSTR;
  } else if (type == "bstr") {
    value.type = VT_BSTR;
  } else {
    return false;
  }
  return Unescape(rest, value.text);
}

bool ParseProperty(std::istringstream& line, PROPID& id) {
  std::string word;
  line >> word;
  HRESULT number;
  if (!ParseCode(word, number)) return false;
  id = static_cast<PROPID>(number);
  return true;
}

bool ParseScript(const std::string& bytes, FilterScript& script) {
  std::istringstream lines(bytes);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    // The file is read in binary mode, so a CR LF ending leaves the CR on the line; unless
    // removed, it would spoil the signature match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (line != kSignature) return false;
      first = false;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    std::istringstream words(line);
    std::string directive;
    words >> directive;
    std::string word;
    if (directive == "storage") {
      script.storage = true;
    } else if (directive == "init") {
      if (!(words >> word) || !ParseCode(word, script.init)) return false;
    } else if (directive == "summary") {
      if (!(words >> word) || !ParseCode(word, script.summaryOpen)) return false;
    } else if (directive == "text") {
      FilterStep step;
      // Cut from the line itself: "text" and one separator are five characters, so "text  hi"
      // keeps one leading space. The size check covers a bare "text", where substr(5) would throw.
      if (!Unescape(line.size() > 5 ? line.substr(5) : std::string(), step.text)) return false;
      script.steps.push_back(std::move(step));
    } else if (directive == "value") {
      FilterStep step;
      step.kind = FilterStep::Kind::Value;
      if (!ParseProperty(words, step.property) || !ParseValue(words, step.value)) return false;
      script.steps.push_back(std::move(step));
    } else if (directive == "chunk") {
      FilterStep step;
      step.kind = FilterStep::Kind::Code;
      if (!(words >> word) || !ParseCode(word, step.code)) return false;
      script.steps.push_back(std::move(step));
    } else if (directive == "throw") {
      FilterStep step;
      step.kind = FilterStep::Kind::Throw;
      script.steps.push_back(std::move(step));
    } else if (directive == "property") {
      ScriptProperty property;
      if (!ParseProperty(words, property.id) || !ParseValue(words, property.value)) return false;
      script.properties.push_back(std::move(property));
    } else {
      // An unknown directive fails the whole load rather than being skipped.
      return false;
    }
  }
  // False when there was no line at all, so the signature was never seen.
  return !first;
}

// A copy of `text` in memory of CoTaskMemAlloc, zero-terminated.
template <typename C>
C* TaskMemCopy(const std::basic_string<C>& text) {
  // The extra element holds the terminator that c_str() supplies. Null is passed on when memory
  // runs out, and otherwise the caller owns the copy.
  auto* copy = static_cast<C*>(CoTaskMemAlloc((text.size() + 1) * sizeof(C)));
  if (copy) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(C));
  return copy;
}

}  // namespace

// The type is written last, after the one allocation has succeeded. On failure `out` therefore
// stays as PropVariantInit left it, empty, with nothing to free.
bool ScriptValue::CopyTo(PROPVARIANT& out) const {
  PropVariantInit(&out);
  switch (type) {
    case VT_I4: out.lVal = number; break;
    case VT_LPSTR: {
      std::string utf8;
      AppendUtf8CodePoints(text, utf8);
      if ((out.pszVal = TaskMemCopy(utf8)) == nullptr) return false;
      break;
    }
    case VT_LPWSTR:
      if ((out.pwszVal = TaskMemCopy(text)) == nullptr) return false;
      break;
    case VT_BSTR:
      // The length is passed explicitly, so a zero unit within the text is kept.
      if ((out.bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) == nullptr) return false;
      break;
    default: break;
  }
  out.vt = type;
  return true;
}

std::shared_ptr<const FilterScript> FilterScript::Load(const std::string& path) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return nullptr;
  auto script = std::make_shared<FilterScript>();
  // Tested before the name, so a ".txt" file that starts with the signature is read as a script,
  // and gives null if it is not a valid one.
  if (bytes.compare(0, std::strlen(kSignature), kSignature) == 0) {
    if (!ParseScript(bytes, *script)) return nullptr;
    return script;
  }
  if (!EndsWithTxt(path)) return nullptr;
  FilterStep step;
  // The whole file becomes one text step, in which backslashes are ordinary characters. An empty
  // file still gives one step, with empty text.
  step.text = DecodeUtf8Strict(bytes);
  script->steps.push_back(std::move(step));
  return script;
}

}  // namespace Toveld
