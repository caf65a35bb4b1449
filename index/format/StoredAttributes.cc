#include "index/format/StoredAttributes.h"

#include <string>

#include "index/format/CorruptFile.h"
#include "index/format/StoredTextDecoder.h"

namespace Toveld {

namespace {

// The next attribute number, 0 at the end of the pairs.
int32_t ReadNumber(InputStream& in) {
  const uint32_t number = in.ReadVInt();
  if (number > 0x7FFFFFFFu) ThrowCorruptFile(in);
  return static_cast<int32_t>(number);
}

// How a version writes one value.
enum class ValueForm { String, LegacyWide, Utf8Bytes };

ValueForm ValueFormOf(int32_t version) {
  if (version == 0) return ValueForm::Utf8Bytes;
  return version <= 3 ? ValueForm::LegacyWide : ValueForm::String;
}

// Reads one value into `value`; `bytes` is scratch space.
void ReadValue(InputStream& in, ValueForm form, WString& value, std::string& bytes) {
  switch (form) {
    case ValueForm::String:
      in.ReadString(value);
      return;
    case ValueForm::LegacyWide:
      ReadWideString(in, value, true);
      return;
    case ValueForm::Utf8Bytes:
      in.ReadByteString(bytes);
      value.clear();
      DecodeStoredText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bytes.size(), value);
      return;
  }
}

// Reads the pairs of the record at the stream's position in the terminated
// form, appending them to `out` (or only reading past them when `out` is
// null), and returns the dsnOffset.
uint64_t ReadTerminatedPairs(InputStream& in, ValueForm form, std::vector<StoredAttribute>* out) {
  std::string bytes;
  WString skipped;
  for (;;) {
    const int32_t number = ReadNumber(in);
    if (number == 0) break;
    WString* value = &skipped;
    if (out != nullptr) {
      StoredAttribute& pair = out->emplace_back();
      pair.number = number;
      value = &pair.value;
    }
    ReadValue(in, form, *value, bytes);
  }
  return in.ReadVLong();
}

// The version-0 record: a counted list of pairs numbered from 0.
uint64_t ReadCountedPairs(InputStream& in, const DocumentRecord& record, std::vector<StoredAttribute>* out) {
  in.Seek(record.dataOffset + static_cast<uint64_t>(record.sentenceCount));
  // Each pair takes at least a byte for its number and one for its length.
  const uint32_t count = in.ReadCount(2);
  std::string bytes;
  WString skipped;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t number = ReadNumber(in);
    if (number == 0x7FFFFFFF) ThrowCorruptFile(in);
    WString* value = &skipped;
    if (out != nullptr) {
      StoredAttribute& pair = out->emplace_back();
      pair.number = number + 1;
      value = &pair.value;
    }
    ReadValue(in, ValueForm::Utf8Bytes, *value, bytes);
  }
  return in.ReadVLong();
}

}  // namespace

void WriteStoredAttribute(OutputStream& out, int32_t number, WStringView value) {
  out.WriteVInt(static_cast<uint32_t>(number));
  out.WriteString(value);
}

void WriteStoredAttributesEnd(OutputStream& out, uint64_t dsnOffset) {
  out.WriteVInt(0);
  out.WriteVLong(dsnOffset);
}

uint64_t ReadStoredAttributes(InputStream& in, std::vector<StoredAttribute>& out) {
  return ReadTerminatedPairs(in, ValueForm::String, &out);
}

uint64_t SkipStoredAttributes(InputStream& in) { return ReadTerminatedPairs(in, ValueForm::String, nullptr); }

uint64_t ReadStoredAttributes(InputStream& in, const DocumentRecord& record, int32_t version,
                              std::vector<StoredAttribute>& out) {
  if (version == 0) return ReadCountedPairs(in, record, &out);
  in.Seek(record.dataOffset);
  return ReadTerminatedPairs(in, ValueFormOf(version), &out);
}

uint64_t SkipStoredAttributes(InputStream& in, const DocumentRecord& record, int32_t version) {
  if (version == 0) return ReadCountedPairs(in, record, nullptr);
  in.Seek(record.dataOffset);
  return ReadTerminatedPairs(in, ValueFormOf(version), nullptr);
}

int32_t ReadOldestTitlePositions(InputStream& in, uint64_t dataOffset) {
  if (dataOffset >= in.Length()) ThrowCorruptFile(in);
  in.Seek(dataOffset);
  return in.ReadByte();
}

}  // namespace Toveld
