// MemoryWordBuf: a word stream buffer over memory, for tests of the XDR
// streams without a socket.
//
// Input is given as wire bytes and handed out a few words at a time, so that
// reads cross refills; output collects in a small put area that spills into
// `bytes()` on every overflow and sync, so that writes cross flushes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/WordStreamBuf.h"

namespace Toveld::Testing {

class MemoryWordBuf : public Util::WordStreamBuf {
 public:
  // REQUIRES: input.size() is a multiple of 4.
  explicit MemoryWordBuf(std::string_view input = {}, size_t wordsPerRefill = 3)
      : input_(input.size() / 4), wordsPerRefill_(wordsPerRefill) {
    if (!input_.empty()) std::memcpy(input_.data(), input.data(), input_.size() * 4);
    SetGetArea(nullptr, nullptr);
    SetPutArea(putArea_, putArea_ + kPutWords);
  }

  bool Sync() override {
    const size_t n = PutCount();
    bytes_.append(reinterpret_cast<const char*>(PutBegin()), n * 4);
    SetPutArea(putArea_, putArea_ + kPutWords);
    return true;
  }

  // Everything written so far, pending words included.
  std::string bytes() {
    Sync();
    return bytes_;
  }

 protected:
  bool Underflow() override {
    if (next_ >= input_.size()) return false;
    const size_t n = std::min(wordsPerRefill_, input_.size() - next_);
    SetGetArea(input_.data() + next_, input_.data() + next_ + n);
    next_ += n;
    return true;
  }
  bool Overflow(uint32_t word) override { return Sync() && PutWord(word); }

 private:
  static constexpr size_t kPutWords = 3;
  std::vector<uint32_t> input_;
  const size_t wordsPerRefill_;
  size_t next_ = 0;
  uint32_t putArea_[kPutWords];
  std::string bytes_;
};

}  // namespace Toveld::Testing
