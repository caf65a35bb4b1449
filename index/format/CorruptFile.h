// CorruptFile: the one error raised when an index file's contents cannot be
// what a writer produced (a count beyond the file, an offset outside its
// record, a number outside its table).
//
// It is error 15 (kErrorCorruptFile) with the file's name, the code of a stream that runs past
// the end of its file: a damaged count or offset is, for the reader, a file
// that ends too early. Decoders check every count (InputStream::ReadCount,
// CheckCount), offset and id read from a file before it sizes a buffer or
// indexes a table and raise this instead of reading or allocating past the
// data.
#pragma once

#include <cstdint>

#include "runtime/ErrorCodes.h"
#include "runtime/InputStream.h"
#include "runtime/Text.h"

namespace Toveld {

[[noreturn]] void ThrowCorruptFile(const WString& fileName);
[[noreturn]] inline void ThrowCorruptFile(const InputStream& stream) { ThrowCorruptFile(stream.FileName()); }


}  // namespace Toveld
