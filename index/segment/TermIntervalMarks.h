// TermIntervalMarks: finer starting points inside the intervals between a
// term dictionary's index entries, kept in memory once found.
//
// The index of a dictionary names every 128th term (or sparser), so a
// lookup scans up to a whole interval of ".id1". The first lookup into an
// interval reads that interval once and keeps every kMarkEvery-th term with
// its location and the ".id1" offset of the entry after it; later lookups
// there start from the last mark below their term, reading fewer entries.
// Nothing is written: the files stay as they are.
//
// Thread-safety: Get may be called from any number of threads. Each
// interval's marks are published through an atomic pointer; threads racing
// to build one interval's marks may each build them, one result is kept and
// the others are dropped. Marks are never changed or freed before this
// object is destroyed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "index/format/TermInfo.h"

namespace Toveld {

struct TermMark {
  std::string termBytes;
  TermInfo info;
  // The ".id1" offset of the entry after the marked term.
  uint64_t id1Offset;
};

class TermIntervalMarks {
 public:
  static constexpr int32_t kMarkEvery = 16;

  explicit TermIntervalMarks(size_t intervalCount);
  ~TermIntervalMarks();
  TermIntervalMarks(const TermIntervalMarks&) = delete;
  TermIntervalMarks& operator=(const TermIntervalMarks&) = delete;

  // The marks of interval `interval` in term order, made by `build` when
  // they are not kept yet. A build that raises keeps nothing; the error
  // passes to the caller. REQUIRES: interval < intervalCount.
  const std::vector<TermMark>& Get(size_t interval, const std::function<std::vector<TermMark>()>& build);

 private:
  size_t count_;
  std::unique_ptr<std::atomic<const std::vector<TermMark>*>[]> slots_;
};

}  // namespace Toveld
