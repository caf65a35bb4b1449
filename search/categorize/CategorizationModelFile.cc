/*
 * Writes the model to a temporary file that then takes the place of the stored one, and reads it
 * back into a map. Writer and reader must agree on the order of format, count and entries, as
 * nothing in the file marks where an entry begins. On both sides a failure leaves the earlier
 * state usable: the old file when writing, the unchanged map when reading.
 */
#include "search/categorize/CategorizationModelFile.h"

#include <bit>
#include <cstdint>

#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

constexpr uint32_t kFormat = 0;
constexpr int32_t kBufferSize = 1024;
constexpr size_t kWeightBytes = 8;
// An entry's least bytes: an empty word's terminator and the weight.
constexpr uint64_t kSmallestEntry = 1 + kWeightBytes;

void WriteWeight(OutputStream& out, double weight) {
  const uint64_t bits = std::bit_cast<uint64_t>(weight);
  // Shifting fixes the byte order whatever the machine's own: 1.0 is written as six zero bytes,
  // then F0 and 3F.
  for (size_t i = 0; i < kWeightBytes; ++i) out.WriteByte(static_cast<uint8_t>(bits >> (8 * i)));
}

double ReadWeight(InputStream& in) {
  uint64_t bits = 0;
  for (size_t i = 0; i < kWeightBytes; ++i) bits |= static_cast<uint64_t>(in.ReadByte()) << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace

void WriteCategorizationModel(Directory& folder, const std::vector<ModelEntry>& entries) {
  const WString name(kCategorizationModelFile);
  const WString tempName(kCategorizationModelTempFile);
  bool replaced;
  try {
    Ref<OutputStream> out = folder.CreateOutput(tempName, kBufferSize);
    out->WriteVInt(kFormat);
    out->WriteVInt(static_cast<uint32_t>(entries.size()));
    for (const auto& [word, weight] : entries) {
      out->WriteString(word);
      WriteWeight(*out, weight);
    }
    // Closing syncs the data: the rename below only ever installs a whole
    // model.
    out->Close();
    // Drops this reference to the stream before the file is renamed.
    out = nullptr;
    replaced = folder.ReplaceSyncedDurably(tempName, name);
  } catch (...) {
    // The stream was declared inside the try block, so unwinding has already released it here.
    folder.DeleteFile(tempName);
    throw;
  }
  if (replaced) return;
  // A false answer has two meanings, told apart by the temporary file. If it is still there, the
  // rename did not happen and the call fails; if it is gone, the new model is in place and only a
  // log line is due.
  if (folder.FileExists(tempName)) {
    folder.DeleteFile(tempName);
    throw ServerRuntimeError::WithText(kErrorWriteBytes,
                                       FormatWide(u"Cannot replace the file %ls by %ls", name, tempName));
  }
  OutputToLog(1, "%ls was replaced, but its folder could not be synced", name);
}

bool ReadCategorizationModel(Directory& folder, CategorizationWordMap& map) {
  const WString name(kCategorizationModelFile);
  if (!folder.FileExists(name)) return false;
  Ref<InputStream> in = folder.OpenInput(name, kBufferSize);
  in->ReadVInt();  // the format
  const uint32_t count = in->ReadVInt();
  // Dividing avoids the overflow a product could have. With 90 bytes left, at most 10 entries of 9
  // bytes can follow.
  if (count > in->Remaining() / kSmallestEntry) throw ServerRuntimeError(kErrorCorruptFile, name);
  // Entries are gathered here first, so a read that throws halfway leaves `map` alone.
  std::vector<ModelEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    WString word;
    in->ReadString(word);
    const double weight = ReadWeight(*in);
    entries.emplace_back(std::move(word), weight);
  }
  for (auto& [word, weight] : entries) map.insert_or_assign(std::move(word), weight);
  return true;
}

}  // namespace Toveld
