/*
 * Reduces each row to a hash and looks it up among the sorted hashes of the run before. Read only
 * collects the current run's hashes; EndRun must follow each run to make them the ones searched,
 * so repeats within one run do not hide each other.
 */
#include "crawlers/database/RerunRows.h"

#include <algorithm>

namespace Toveld {
namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

void Mix(uint64_t& hash, const void* bytes, size_t size) {
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ byte[i]) * kFnvPrime;
}

template <typename T>
void MixValue(uint64_t& hash, const T& value) {
  Mix(hash, &value, sizeof value);
}

// FNV-1a over each value's type and content.
uint64_t Fingerprint(const std::vector<ScopedVariant>& values) {
  uint64_t hash = kFnvOffset;
  for (const ScopedVariant& value : values) {
    MixValue(hash, value->vt);
    switch (value->vt) {
      case VT_BSTR: {
        // The length goes in before the text, so that "ab", "c" and "a", "bc" hash different
        // bytes.
        const uint32_t units = SysStringLen(value->bstrVal);
        MixValue(hash, units);
        Mix(hash, value->bstrVal, units * sizeof(char16_t));
        break;
      }
      case VT_I2: MixValue(hash, value->iVal); break;
      case VT_I4: MixValue(hash, value->lVal); break;
      case VT_UI1: MixValue(hash, value->bVal); break;
      case VT_R8: MixValue(hash, value->dblVal); break;
      case VT_DATE: MixValue(hash, value->date); break;
      case VT_BOOL: MixValue(hash, value->boolVal); break;
      // Types not listed, such as VT_NULL, add only their type.
      default: break;
    }
  }
  return hash;
}

}  // namespace

bool RerunRows::Read(const std::vector<ScopedVariant>& values) {
  const uint64_t fingerprint = Fingerprint(values);
  current_.push_back(fingerprint);
  // The search needs previous_ sorted, as EndRun leaves it; before the first EndRun it is empty
  // and every row is new.
  return !std::binary_search(previous_.begin(), previous_.end(), fingerprint);
}

void RerunRows::EndRun() {
  previous_.swap(current_);
  current_.clear();
  std::sort(previous_.begin(), previous_.end());
}

}  // namespace Toveld
