/*
 * Allocates counted UTF-16 strings: each block holds a 4-byte length in bytes, the text and a
 * terminating 0, and the BSTR points just past the length. SysFreeString and SysStringLen step
 * back from it, so they work only on pointers made here.
 */
#include "platform/automation/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace Toveld {
namespace {

// The byte length that precedes the text.
constexpr size_t kPrefix = sizeof(uint32_t);

}  // namespace

BSTR SysAllocString(const char16_t* text) {
  uint32_t length = 0;
  if (text) {
    while (text[length]) ++length;
  }
  return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
  const size_t bytes = static_cast<size_t>(length) * sizeof(char16_t);
  // The bytes and the terminating 0 must fit 32 bits: 2147483646 units pass, one more is refused.
  if (bytes > UINT32_MAX - sizeof(char16_t)) return nullptr;
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (block == nullptr) return nullptr;
  const uint32_t byteLength = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byteLength, kPrefix);
  BSTR result = reinterpret_cast<BSTR>(block + kPrefix);
  if (text) {
    std::memcpy(result, text, bytes);
  } else {
    // Without a source the text is zeros of the length asked for.
    std::memset(result, 0, bytes);
  }
  result[length] = 0;
  return result;
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<char*>(text) - kPrefix);
}

uint32_t SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t byteLength;
  std::memcpy(&byteLength, reinterpret_cast<const char*>(text) - kPrefix, kPrefix);
  return byteLength / sizeof(char16_t);
}

}  // namespace Toveld
