/*
 * Reads a compound file's directory once, in the constructor, and then serves its sub-files by
 * name. The first eight bytes give the directory's offset, where a count is followed by a name,
 * offset and length for each sub-file. Opening and mapping both look the name up in that table and
 * work on the one shared container.
 */
#include "runtime/CompoundFileReader.h"

#include "runtime/CompoundFile.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

CompoundFileReader::CompoundFileReader(Ref<File> file) : file_(std::move(file)) {
  uint8_t header[8];
  file_->Read(header, sizeof header, 0);
  uint64_t directoryOffset = 0;
  // The offset is stored least significant byte first, so the loop starts at the last byte: 10 01
  // (hex) and six zeros give 0x0110, or 272.
  for (int i = 7; i >= 0; --i) directoryOffset = (directoryOffset << 8) | header[i];

  Ref<InputStream> in = InputStream::Open(file_, 1024);
  const uint64_t length = in->Length();
  in->Seek(directoryOffset);
  const int32_t count = static_cast<int32_t>(in->ReadVInt());
  WString name;
  for (int32_t i = 0; i < count; ++i) {
    in->ReadString(name);
    Entry entry;
    entry.offset = in->ReadVLong();
    entry.length = in->ReadVLong();
    // A window outside the container would be read, or mapped, past its end.
    if (entry.offset > length || entry.length > length - entry.offset) throw ServerRuntimeError(kErrorCorruptFile, file_->GetName());
    // A name that occurs twice keeps its later entry.
    entries_[name] = entry;
  }
}

const CompoundFileReader::Entry& CompoundFileReader::Find(const WString& name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    // Error 12's template takes one name: the detail is formatted here, so
    // the message never shows the conversions themselves.
    throw ServerRuntimeError(kErrorFileNotFound, FormatWide(u"Error opening file:  %ls from compound file %ls", name, file_->GetName()));
  }
  return it->second;
}

Ref<File> CompoundFileReader::OpenFile(const WString& name) const {
  const Entry& entry = Find(name);
  return MakeRef<CompoundFile>(file_, entry.offset, entry.length);
}

Ref<InputStream> CompoundFileReader::OpenInput(const WString& name) const {
  return InputStream::Open(OpenFile(name), 1024);
}

Ref<MappedFile> CompoundFileReader::MapFile(const WString& name) const {
  const Entry& entry = Find(name);
  // Mapped through the container, because a CompoundFile window returns no mapping.
  return file_->Map(entry.offset, entry.length);
}

}  // namespace Toveld
