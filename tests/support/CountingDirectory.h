// CountingDirectory: a Directory that forwards every operation to another
// one and counts what the files it opens are asked for (reads, lengths,
// mappings), so that a test can show how often a reader reaches the storage
// (each of these is a system call on a file-system file) without timing it.
//
//   auto dir = MakeRef<CountingDirectory>(inner);
//   ... open a reader over dir ...
//   dir->ResetCounts();
//   ... read ...
//   EXPECT_LE(dir->Reads(), 2);
//
// Thread-safe (the counts are atomic).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

class CountingDirectory final : public Directory {
 public:
  // The counts, shared with the files the directory opens.
  struct Counts {
    std::atomic<int> reads{0};
    std::atomic<int> lengths{0};
    std::atomic<int> maps{0};
  };

  explicit CountingDirectory(Ref<Directory> inner) : inner_(std::move(inner)) {}

  // File::Read / File::Length / File::Map calls on files opened through the
  // directory since it was made or since ResetCounts.
  int Reads() const { return counts_->reads; }
  int Lengths() const { return counts_->lengths; }
  int Maps() const { return counts_->maps; }
  void ResetCounts();

  bool List(std::vector<WString>& names) override { return inner_->List(names); }
  bool FileExists(const WString& name) override { return inner_->FileExists(name); }
  time_t FileModified(const WString& name) override { return inner_->FileModified(name); }
  bool DeleteFile(const WString& name) override { return inner_->DeleteFile(name); }
  bool DeleteAll() override { return inner_->DeleteAll(); }
  bool RenameFile(const WString& from, const WString& to) override { return inner_->RenameFile(from, to); }
  bool ReplaceFile(const WString& from, const WString& to) override { return inner_->ReplaceFile(from, to); }
  bool Sync() override { return inner_->Sync(); }
  uint64_t FileLength(const WString& name) override { return inner_->FileLength(name); }
  Ref<MappedFile> OpenMappedFile(const WString& name, bool readOnly) override {
    return inner_->OpenMappedFile(name, readOnly);
  }
  Ref<File> OpenFile(const WString& name, bool forReading) override;

 private:
  Ref<Directory> inner_;
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace Toveld::Testing
