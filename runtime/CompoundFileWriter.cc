/*
 * Hands out windows on one container, each starting where the last sub-file ended, and records
 * their places for the directory. nextOffset_ ties the calls together: a sub-file of unknown
 * length leaves it unmoved until SetFileLength, and Close writes the directory there.
 */
#include "runtime/CompoundFileWriter.h"

#include "runtime/CompoundFile.h"

namespace Toveld {

Ref<OutputStream> CompoundFileWriter::CreateFile(const WString& name, uint64_t length) {
  entries_[name] = Entry{nextOffset_, length};
  Ref<File> window = MakeRef<CompoundFile>(file_, nextOffset_, length);
  nextOffset_ += length;
  return MakeRef<OutputStream>(std::move(window), OutputStream::kBuiltInBufferSize);
}

Ref<OutputStream> CompoundFileWriter::CreateFile(const WString& name) {
  entries_[name] = Entry{nextOffset_, 0};
  return MakeRef<OutputStream>(MakeRef<CompoundFile>(file_, nextOffset_, CompoundFile::kToEnd),
                               OutputStream::kBuiltInBufferSize);
}

void CompoundFileWriter::SetFileLength(const WString& name, uint64_t length) {
  auto it = entries_.try_emplace(name, Entry{nextOffset_, 0}).first;
  it->second.length = length;
  // Each call adds the whole length, so call it once per sub-file of unknown length.
  nextOffset_ += length;
}

void CompoundFileWriter::Close() {
  OutputStream directory(MakeRef<CompoundFile>(file_, nextOffset_, CompoundFile::kToEnd));
  directory.WriteVInt(static_cast<uint32_t>(entries_.size()));
  for (const auto& [name, entry] : entries_) {
    directory.WriteString(name);
    directory.WriteVLong(entry.offset);
    directory.WriteVLong(entry.length);
  }
  uint8_t header[8];
  // Shifting the value keeps the stored byte order independent of the machine's.
  for (int i = 0; i < 8; ++i) header[i] = static_cast<uint8_t>(nextOffset_ >> (8 * i));
  file_->Write(header, sizeof header, 0);
  directory.Close();
  file_->Flush();
}

}  // namespace Toveld
