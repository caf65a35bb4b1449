// TermDictionaryWriter: writes a segment's term dictionary N + ".id1" and its
// sparse index N + ".id2".
//
// Both files share one layout:
//   Int count (written 0 at creation, rewritten on Close)
//   entries, terms in strictly increasing order of 16-bit units
//   terminator: VInt -1 (FF FF FF FF 0F)
// Entry: VInt prefixLength (bytes of UTF-8 shared with the previous entry's
// term), VInt suffixLength and the suffix bytes, VInt docFreq, VLong frqOffset
// minus the previous entry's, VLong prxOffset minus the previous entry's
// (the ".frq" difference comes first), and in ".id2" only VLong id1Offset
// minus the previous index entry's.
//
// Before the dictionary writes its entry k (k > 0, k a multiple of the index
// interval) it adds entry k - 1 to the index, with the ".id1" offset at which
// entry k begins. With the interval 128 the index holds terms 127, 255, ...,
// and a dictionary of 128 terms or fewer has an empty index.
//
// Terms are given as wide strings and stored as the UTF-8 form of their
// 16-bit units. The key buffer starts at 3 x 511 bytes, the UTF-8 of the
// longest index term (511 units of 3 bytes each), and grows for anything
// longer: no term is ever cut, so every stored key matches its query and no
// UTF-8 sequence is split.
//
// A writer is owned by its creator and used by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/format/TermInfo.h"
#include "runtime/Directory.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr int32_t kDefaultTermIndexInterval = 128;
// The longest term the index makes, in 16-bit units, and its longest UTF-8.
inline constexpr int32_t kMaxTermUnits = 511;
inline constexpr size_t kMaxTermKeyBytes = 3 * kMaxTermUnits;

class TermDictionaryWriter {
 public:
  // Creates N + ".id2", then N + ".id1" (1024-byte buffers) and writes Int 0
  // into each. Directory errors propagate; when ".id1" cannot be created the
  // index writer is dropped first (".id2" stays as created).
  TermDictionaryWriter(Directory& directory, const WString& segmentName);
  ~TermDictionaryWriter();
  TermDictionaryWriter(const TermDictionaryWriter&) = delete;
  TermDictionaryWriter& operator=(const TermDictionaryWriter&) = delete;

  // REQUIRES: no term added yet. An interval below 1 counts as 1.
  void SetIndexInterval(int32_t interval);
  // Adds the next term. REQUIRES: terms strictly increasing. Raises 24
  // (previous term, term) when info.prxOffset is not 0 and not above the
  // previous term's, 25 (the same) for frqOffset; nothing is written then.
  void AddTerm(WStringView term, const TermInfo& info);
  // Writes both terminators and counts and makes both files durable. Raises
  // 14 on a write failure.
  void Close();

 private:
  class TermFile;

  std::unique_ptr<TermFile> index_;
  std::unique_ptr<TermFile> dictionary_;
  int32_t interval_ = kDefaultTermIndexInterval;
  std::string key_;
};

}  // namespace Toveld
