#include "tests/support/FaultyDirectory.h"

#include <unistd.h>

#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {

namespace {

[[noreturn]] void ThrowInjected() { throw ServerRuntimeError::WithText(14, u"injected failure"); }

// A file whose writes and syncs go through the directory's faults.
class FaultyFile final : public File {
 public:
  FaultyFile(Ref<File> inner, std::shared_ptr<FaultyDirectory::State> state)
      : File(inner->GetName(), inner->GetMode()), inner_(std::move(inner)), state_(std::move(state)) {}

  void SetDeleteOnClose(bool value) override { inner_->SetDeleteOnClose(value); }
  void Read(void* buffer, uint32_t length, uint64_t offset) override { inner_->Read(buffer, length, offset); }
  void Write(const void* buffer, uint32_t length, uint64_t offset) override {
    if (state_->Check(Fault::Write, inner_->GetName())) ThrowInjected();
    inner_->Write(buffer, length, offset);
  }
  void Remove() override { inner_->Remove(); }
  void Flush() override {
    if (state_->Check(Fault::SyncFile, inner_->GetName())) ThrowInjected();
    inner_->Flush();
  }
  uint64_t Length() override { return inner_->Length(); }
  time_t ModificationTime() override { return inner_->ModificationTime(); }
  WString GetName() const override { return inner_->GetName(); }
  void SetName(WString value) override { inner_->SetName(std::move(value)); }
  int32_t GetMode() const override { return inner_->GetMode(); }
  Ref<MappedFile> Map(uint64_t offset, uint64_t length) override { return inner_->Map(offset, length); }

 private:
  Ref<File> inner_;
  std::shared_ptr<FaultyDirectory::State> state_;
};

}  // namespace

bool FaultyDirectory::State::Check(Fault kind, WStringView name) {
  std::lock_guard lock(mutex_);
  seen_.push_back({kind, WString(name)});
  if (!armed_ || kind != kind_ || !name.ends_with(suffix_)) return false;
  if (remaining_ > 1) {
    --remaining_;
    return false;
  }
  if (exit_) _exit(FaultyDirectory::kInjectedExitCode);
  fired_ = true;
  if (!persistent_) armed_ = false;
  return true;
}

void FaultyDirectory::State::Arm(Fault kind, int nth, WString suffix, bool persistent, bool exit) {
  std::lock_guard lock(mutex_);
  armed_ = true;
  exit_ = exit;
  kind_ = kind;
  remaining_ = nth;
  suffix_ = std::move(suffix);
  persistent_ = persistent;
  fired_ = false;
}

void FaultyDirectory::State::Heal() {
  std::lock_guard lock(mutex_);
  armed_ = false;
}

bool FaultyDirectory::State::Fired() const {
  std::lock_guard lock(mutex_);
  return fired_;
}

int FaultyDirectory::State::Count(Fault kind, WStringView suffix) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const Operation& operation : seen_) {
    if (operation.kind == kind && WStringView(operation.name).ends_with(suffix)) ++count;
  }
  return count;
}

void FaultyDirectory::State::ResetCounts() {
  std::lock_guard lock(mutex_);
  seen_.clear();
}

FaultyDirectory::FaultyDirectory(Ref<Directory> inner)
    : inner_(std::move(inner)), state_(std::make_shared<State>()) {}

void FaultyDirectory::FailAt(Fault kind, int nth, WString suffix, bool persistent) {
  state_->Arm(kind, nth, std::move(suffix), persistent);
}

void FaultyDirectory::ExitAt(Fault kind, int nth, WString suffix) {
  state_->Arm(kind, nth, std::move(suffix), false, true);
}

void FaultyDirectory::Heal() { state_->Heal(); }
bool FaultyDirectory::Fired() const { return state_->Fired(); }
int FaultyDirectory::Count(Fault kind, WStringView suffix) const { return state_->Count(kind, suffix); }
void FaultyDirectory::ResetCounts() { state_->ResetCounts(); }

bool FaultyDirectory::DeleteFile(const WString& name) {
  if (state_->Check(Fault::Delete, name)) return false;
  return inner_->DeleteFile(name);
}

bool FaultyDirectory::RenameFile(const WString& from, const WString& to) {
  if (state_->Check(Fault::Rename, to)) return false;
  return inner_->RenameFile(from, to);
}

bool FaultyDirectory::ReplaceFile(const WString& from, const WString& to) {
  if (state_->Check(Fault::Rename, to)) return false;
  return inner_->ReplaceFile(from, to);
}

bool FaultyDirectory::Sync() {
  if (state_->Check(Fault::SyncFolder, u"")) return false;
  return inner_->Sync();
}

Ref<File> FaultyDirectory::OpenFile(const WString& name, bool forReading) {
  if (state_->Check(forReading ? Fault::OpenForReading : Fault::Create, name)) {
    if (forReading) throw ServerRuntimeError::WithText(13, u"injected failure opening " + name);
    ThrowInjected();
  }
  return MakeRef<FaultyFile>(inner_->OpenFile(name, forReading), state_);
}

}  // namespace Toveld::Testing
