// SubFileWriting: writing one whole sub-file of a ".ddi" compound file, for
// the two writers of ".ddi" (the document writer and the stored-data
// merge). Each helper creates the sub-file, hands its stream to `write`,
// flushes it and, for a sub-file of unknown length, records the length
// written. Errors of the stream and of `write` pass through.
#pragma once

#include <cstdint>

#include "runtime/CompoundFileWriter.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

// A sub-file of known length, written whole.
template <typename WriteFn>
void WriteFixedSubFile(CompoundFileWriter& ddi, WStringView name, uint64_t length, WriteFn write) {
  Ref<OutputStream> out = ddi.CreateFile(WString(name), length);
  write(*out);
  out->Flush();
}

// A sub-file whose length is known once it is written. REQUIRES: no other
// sub-file of unknown length is being written.
template <typename WriteFn>
void WriteStreamedSubFile(CompoundFileWriter& ddi, WStringView name, WriteFn write) {
  const WString subFile(name);
  Ref<OutputStream> out = ddi.CreateFile(subFile);
  write(*out);
  out->Flush();
  ddi.SetFileLength(subFile, out->Position());
}

}  // namespace Toveld
