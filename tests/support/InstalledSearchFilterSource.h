// InstalledSearchFilterSource: installs a search filter source for a
// test's lifetime and restores the one installed before.
//
//   FakeSource source;
//   InstalledSearchFilterSource installed(&source);
#pragma once

#include "search/records/SearchFilterSource.h"

namespace Toveld::Testing {

class InstalledSearchFilterSource {
 public:
  // `source` is borrowed and must outlive this object.
  explicit InstalledSearchFilterSource(SearchFilterSource* source) : previous_(SetSearchFilterSource(source)) {}
  ~InstalledSearchFilterSource() { SetSearchFilterSource(previous_); }
  InstalledSearchFilterSource(const InstalledSearchFilterSource&) = delete;
  InstalledSearchFilterSource& operator=(const InstalledSearchFilterSource&) = delete;

 private:
  SearchFilterSource* previous_;
};

}  // namespace Toveld::Testing
