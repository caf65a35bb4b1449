// WordStreamBuf: the buffer under the XDR word streams, in 32-bit words.
//
// Like a standard stream buffer, but its characters are words exactly as
// they travel (no byte swapping here). A derived buffer supplies the areas:
// `Underflow` refills the get area (false at the end of the data), `Overflow`
// makes room in the put area for one word and stores it (false when it
// cannot), `Sync` hands on what the put area holds. Transport failures may
// also raise exceptions (the socket buffer raises `ServerRuntimeError`); the
// streams pass them on. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Util {

class WordStreamBuf {
 public:
  virtual ~WordStreamBuf() = default;

  // Takes the next word; false at the end of the data.
  bool GetWord(uint32_t& word) {
    if (getNext_ == getEnd_ && !Underflow()) return false;
    word = *getNext_++;
    return true;
  }

  // Queues one word; false when it could not be taken.
  bool PutWord(uint32_t word) {
    if (putNext_ == putEnd_) return Overflow(word);
    *putNext_++ = word;
    return true;
  }

  // Hands on the queued words; false on failure.
  virtual bool Sync() = 0;

  // Words received but not yet taken.
  size_t WordsAvailable() const { return static_cast<size_t>(getEnd_ - getNext_); }

 protected:
  // REQUIRES: the get area is used up. On true it holds at least one word.
  virtual bool Underflow() = 0;
  // REQUIRES: the put area is full.
  virtual bool Overflow(uint32_t word) = 0;

  void SetGetArea(const uint32_t* begin, const uint32_t* end) {
    getNext_ = begin;
    getEnd_ = end;
  }
  void SetPutArea(uint32_t* begin, uint32_t* end) {
    putBegin_ = putNext_ = begin;
    putEnd_ = end;
  }
  // Words queued since the put area was last set.
  size_t PutCount() const { return static_cast<size_t>(putNext_ - putBegin_); }
  uint32_t* PutBegin() const { return putBegin_; }

 private:
  const uint32_t* getNext_ = nullptr;
  const uint32_t* getEnd_ = nullptr;
  uint32_t* putBegin_ = nullptr;
  uint32_t* putNext_ = nullptr;
  uint32_t* putEnd_ = nullptr;
};

}  // namespace Util
