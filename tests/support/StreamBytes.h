// StreamBytes: byte-exact checks of encoders and decoders without a
// directory: the bytes an encoder writes, and a stream over given bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

using ByteVector = std::vector<uint8_t>;

// The bytes `write` produces on a fresh memory file (closed afterwards).
ByteVector BytesWrittenBy(const std::function<void(OutputStream&)>& write);
// A stream reading exactly these bytes from a memory file called `name`.
Ref<InputStream> StreamOver(const ByteVector& bytes, const WString& name = u"bytes");
// "0A FF 03": the bytes in hexadecimal, for failure messages.
std::string HexBytes(const ByteVector& bytes);
// Parses "0A FF 03" (blanks ignored) into bytes.
ByteVector ParseHex(const std::string& hex);
// The UTF-8 bytes of `text`.
ByteVector Utf8Bytes(WStringView text);
// The parts one after another.
ByteVector Concat(std::initializer_list<ByteVector> parts);

}  // namespace Toveld
