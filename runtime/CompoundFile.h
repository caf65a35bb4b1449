// CompoundFile: a `File` that shows one sub-file of a compound file as a
// window into its container.
//
// Reads and writes go to the container at the window's offset plus the given
// offset (the window does not bound them: streams bound reads by `Length`).
// The window's own name stays empty and its mode 0; name and modification
// time answer the container's. Flushing a window makes nothing durable: the
// writer syncs the container once, when it is complete
// (`CompoundFileWriter::Close`), not once per sub-file. Sub-files are mapped
// through `CompoundFileReader::MapFile`, so `Map` returns an empty reference.
#pragma once

#include <cstdint>

#include "runtime/File.h"

namespace Toveld {

class CompoundFile : public File {
 public:
  // A window length with all bits set runs to the end of the container.
  static constexpr uint64_t kToEnd = ~uint64_t{0};

  CompoundFile(Ref<File> parent, uint64_t offset, uint64_t windowLength)
      : File(WString(), kRead), parent_(std::move(parent)), offset_(offset), windowLength_(windowLength) {}

  void SetDeleteOnClose(bool) override {}
  void Read(void* buffer, uint32_t length, uint64_t offset) override {
    parent_->Read(buffer, length, offset_ + offset);
  }
  void Write(const void* buffer, uint32_t length, uint64_t offset) override {
    parent_->Write(buffer, length, offset_ + offset);
  }
  void Flush() override {}
  uint64_t Length() override { return windowLength_ == kToEnd ? parent_->Length() : windowLength_; }
  time_t ModificationTime() override { return parent_->ModificationTime(); }
  WString GetName() const override { return parent_->GetName(); }
  void SetName(WString) override {}
  Ref<MappedFile> Map(uint64_t, uint64_t) override { return nullptr; }

  // True when the container was opened for reading only.
  virtual bool IsReadOnly() const { return parent_->GetMode() <= 0; }

 private:
  Ref<File> parent_;
  uint64_t offset_;
  uint64_t windowLength_;
};

}  // namespace Toveld
