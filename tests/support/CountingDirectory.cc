/*
 * Wraps the files that the inner directory opens, so that their reads, length queries and mappings
 * are counted on the way through. The directory and its files share one counts object by
 * shared_ptr, so a file may outlive the directory, and a reset reaches files that are already
 * open.
 */
#include "tests/support/CountingDirectory.h"

namespace Toveld::Testing {

namespace {

// Forwards to the inner file, counting reads, length queries and mappings.
class CountingFile final : public File {
 public:
  // The base class is initialised before the members, so it can still use `inner` before `inner_`
  // moves it away.
  CountingFile(Ref<File> inner, std::shared_ptr<CountingDirectory::Counts> counts)
      : File(inner->GetName(), inner->GetMode()), inner_(std::move(inner)), counts_(std::move(counts)) {}

  void SetDeleteOnClose(bool value) override { inner_->SetDeleteOnClose(value); }
  void Read(void* buffer, uint32_t length, uint64_t offset) override {
    // Counted before the call, so a read that throws is counted too.
    ++counts_->reads;
    inner_->Read(buffer, length, offset);
  }
  void Write(const void* buffer, uint32_t length, uint64_t offset) override { inner_->Write(buffer, length, offset); }
  void Remove() override { inner_->Remove(); }
  void Flush() override { inner_->Flush(); }
  uint64_t Length() override {
    ++counts_->lengths;
    return inner_->Length();
  }
  time_t ModificationTime() override { return inner_->ModificationTime(); }
  WString GetName() const override { return inner_->GetName(); }
  void SetName(WString value) override { inner_->SetName(std::move(value)); }
  int32_t GetMode() const override { return inner_->GetMode(); }
  Ref<MappedFile> Map(uint64_t offset, uint64_t length) override {
    ++counts_->maps;
    return inner_->Map(offset, length);
  }

 private:
  Ref<File> inner_;
  std::shared_ptr<CountingDirectory::Counts> counts_;
};

}  // namespace

void CountingDirectory::ResetCounts() {
  counts_->reads = 0;
  counts_->lengths = 0;
  counts_->maps = 0;
}

Ref<File> CountingDirectory::OpenFile(const WString& name, bool forReading) {
  return MakeRef<CountingFile>(inner_->OpenFile(name, forReading), counts_);
}

}  // namespace Toveld::Testing
