// FiltersFile: reads filters.xml, which names the search filters by id.
//
//   <Filter FilterID="7" Name="..." Description="...">
//     <Location Jar="x.jar" Class="a.b.C"/>      (or Assembly="...")
//   </Filter>
//
// "Filter" elements are found anywhere in the document, in document order.
// FilterID and Name are required; the id is the leading decimal digits of
// FilterID, read as wcstol does ("12abc" is 12, no digits is 0). Only the
// first "Location" child counts: it needs Class and one of Jar (a Java
// filter, also when Assembly is there too) or Assembly (a .NET filter).
// Values are taken whole. Each filter and each problem writes its line to
// the general log; a filter with a problem is not handed over. Nothing is
// thrown; the filters handed over before a parse error stay handed over.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/Text.h"

namespace Toveld {

// One configured filter.
struct FilterInfo {
  WString location;     // the jar (relative to the filters folder) or the assembly
  WString name;
  WString className;    // the class to instantiate
  WString description;  // empty when not given
  bool java = false;
};

class FiltersFile {
 public:
  using FilterHandler = std::function<void(int32_t id, const FilterInfo& filter)>;

  // Reads the file at `path` (which exists), handing every complete filter
  // to `onFilter`.
  static void Read(const WString& path, const FilterHandler& onFilter);
};

}  // namespace Toveld
