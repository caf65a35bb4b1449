#include "index/format/SortedAttributeNames.h"

namespace Toveld {

void WriteSortedAttributeNames(OutputStream& out, const std::vector<WString>& names) {
  out.WriteVInt(static_cast<uint32_t>(names.size()));
  for (const WString& name : names) out.WriteString(name);
}

void ReadSortedAttributeNames(InputStream& in, std::vector<WString>& names) {
  // Each String takes at least its terminating 0 byte.
  const uint32_t count = in.ReadCount(1);
  names.clear();
  // Grown as names arrive: the check bounds the count by the file's bytes,
  // not by what a vector of that many strings would take.
  for (uint32_t i = 0; i < count; ++i) in.ReadString(names.emplace_back());
}

}  // namespace Toveld
