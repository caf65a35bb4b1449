// XDR word streams: numbers, booleans and strings as 32-bit words.
//
// `iXDR_Stream` reads, `oXDR_Stream` writes, `XDR_Stream` does both, over a
// `WordStreamBuf` that the stream does not own. Encodings (network order is
// most significant byte first):
//   32-bit        one word in network order
//   64-bit        two words, the high half first
//   boolean       one word; only the value 1 reads as true
//   string        the UTF-8 form of each 16-bit unit (a surrogate pair is two
//                 3-byte sequences), one 0 byte, 0 bytes up to a multiple of
//                 4; the bytes travel in string order (the empty string is
//                 one zero word)
//   nullable      one word: 1 means null; any other value is followed by a
//   string        string
//   bytes         four per word in order, the last word padded with 0 bytes
//
// Stream state: good, end of data, failure, bad. Every operation returns at
// once (false) when the state is not good; a read that runs out of data sets
// end of data and failure, a write the buffer refuses sets bad. A transport
// error raised by the buffer (`ServerRuntimeError`) sets bad and passes on
// to the caller. Not thread-safe: one thread uses a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/Text.h"
#include "runtime/WordStreamBuf.h"

namespace Util {

using Toveld::WChar;
using Toveld::WString;
using Toveld::WStringView;

class XDR_StreamBase {
 public:
  enum StateBit : unsigned { kGood = 0, kEndOfData = 1, kFailure = 2, kBad = 4 };

  bool Good() const { return state_ == kGood; }
  bool EndOfData() const { return (state_ & kEndOfData) != 0; }
  bool Failed() const { return (state_ & (kFailure | kBad)) != 0; }
  bool Bad() const { return (state_ & kBad) != 0; }
  unsigned State() const { return state_; }
  void ClearState() { state_ = kGood; }

 protected:
  // A null buffer leaves the stream bad until `SetBuffer`.
  explicit XDR_StreamBase(WordStreamBuf* buffer) { SetBuffer(buffer); }
  ~XDR_StreamBase() = default;

  void SetBuffer(WordStreamBuf* buffer) {
    buffer_ = buffer;
    state_ = buffer ? kGood : kBad;
  }

  WordStreamBuf* buffer_ = nullptr;
  unsigned state_ = kBad;
};

class iXDR_Stream : public virtual XDR_StreamBase {
 public:
  explicit iXDR_Stream(WordStreamBuf* buffer) : XDR_StreamBase(buffer) {}

  // Each read returns true when its value was read whole. A failed scalar
  // read stores 0 (false, null).

  // One word as received, not byte-swapped.
  bool ReadWord(uint32_t& word);
  bool ReadWords(uint32_t* words, size_t count);

  bool ReadU32(uint32_t& value);
  bool ReadInt(int32_t& value);
  bool ReadU64(uint64_t& value);
  bool ReadBool(bool& value);
  // Keeps the longest beginning of the text that WriteString sends back
  // within kMaxStringBytes bytes (a surrogate pair that came as one 4-byte
  // sequence goes back as two 3-byte ones), cut after a whole character:
  // never inside a pair or a sequence. The rest is read (the stream stays
  // aligned) and dropped. On a failure in the middle `text` holds what was
  // decoded of the bytes taken.
  bool ReadString(WString& text);
  // Null for the word 1; otherwise a new string.
  bool ReadNullableString(std::unique_ptr<WString>& text);

  static constexpr size_t kMaxStringBytes = 4095;
};

class oXDR_Stream : public virtual XDR_StreamBase {
 public:
  explicit oXDR_Stream(WordStreamBuf* buffer) : XDR_StreamBase(buffer) {}

  // Each write returns true when the stream is still good afterwards.

  // One word put as given, not byte-swapped.
  bool PutWord(uint32_t word);
  bool WriteWords(const uint32_t* words, size_t count);

  bool WriteU32(uint32_t value);
  bool WriteU64(uint64_t value);
  bool WriteBytes(const void* bytes, size_t count);
  // A string ends at its first 0 unit, if any: the reader could not tell an
  // embedded 0 from the end, and would take the rest as the next words.
  bool WriteString(WStringView text);
  bool WriteCString(const WChar* text);
};

class XDR_Stream : public iXDR_Stream, public oXDR_Stream {
 public:
  explicit XDR_Stream(WordStreamBuf* buffer)
      : XDR_StreamBase(buffer), iXDR_Stream(buffer), oXDR_Stream(buffer) {}
};

}  // namespace Util
