// RerunRows: which rows of a statement's run its previous run read
// already, so that a database crawl repeated for the last-crawl-time
// marker ends at the first run that reads nothing new.
//
// Each run remembers a fingerprint of every row it reads (a 64-bit hash of
// the row's values in column order); a row of the next run is new when the
// run before read no row with the same values: a row added since, or one
// whose values changed. Two different rows whose fingerprints match by
// chance count as the same, which at worst ends the crawl one run early:
// the rows not read yet are newer than the last crawl time, so the next
// crawl selects them.
//
// Memory: 8 bytes for each row of the previous run and of the current one.
//
// Thread-safety: none; used by the crawl thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/automation/ScopedVariant.h"

namespace Toveld {

class RerunRows {
 public:
  // Counts in a row of the current run, given its values; true when the
  // previous run read no row with these values.
  bool Read(const std::vector<ScopedVariant>& values);
  // The current run is over: its rows are the previous run's from now on.
  void EndRun();

 private:
  // Sorted.
  std::vector<uint64_t> previous_;
  std::vector<uint64_t> current_;
};

}  // namespace Toveld
