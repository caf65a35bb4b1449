/*
 * Injects failures, process exits or test actions into the operations of another directory, and
 * can track what a crash would leave. Each checked operation first passes through State::Check,
 * which records it and decides whether the armed fault fires; only then does it reach the inner
 * directory. The state is shared with the opened files, so arming or healing affects them at once.
 * When a durable image is kept, it is told of an operation only after the inner directory has
 * carried it out.
 */
#include "tests/support/FaultyDirectory.h"

#include <unistd.h>

#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {

namespace {


// A file whose writes and syncs go through the directory's faults, and
// whose syncs reach the durable image when there is one.
class FaultyFile final : public File {
 public:
  FaultyFile(Ref<File> inner, std::shared_ptr<FaultyDirectory::State> state, std::shared_ptr<DurableImage> image,
             DurableImage::NodeRef node)
      : File(inner->GetName(), inner->GetMode()),
        inner_(std::move(inner)),
        state_(std::move(state)),
        image_(std::move(image)),
        node_(std::move(node)) {}

  void SetDeleteOnClose(bool value) override { inner_->SetDeleteOnClose(value); }
  void Read(void* buffer, uint32_t length, uint64_t offset) override { inner_->Read(buffer, length, offset); }
  void Write(const void* buffer, uint32_t length, uint64_t offset) override {
    // The check comes before the inner write, so a refused write leaves the file's bytes
    // untouched. The name is asked for on each call, so the suffix is matched against the file's
    // current name.
    if (state_->Check(Fault::Write, inner_->GetName())) state_->ThrowInjected(inner_->GetName());
    inner_->Write(buffer, length, offset);
  }
  void Remove() override { inner_->Remove(); }
  void Flush() override {
    if (state_->Check(Fault::SyncFile, inner_->GetName())) state_->ThrowInjected(inner_->GetName());
    inner_->Flush();
    // The image reads the bytes back from the inner file, so this must follow a flush that
    // succeeded; if Flush throws, the durable bytes stay as they were.
    if (image_) image_->FileSynced(node_, *inner_);
  }
  uint64_t Length() override { return inner_->Length(); }
  time_t ModificationTime() override { return inner_->ModificationTime(); }
  WString GetName() const override { return inner_->GetName(); }
  void SetName(WString value) override { inner_->SetName(std::move(value)); }
  int32_t GetMode() const override { return inner_->GetMode(); }
  Ref<MappedFile> Map(uint64_t offset, uint64_t length) override { return inner_->Map(offset, length); }
  void ReleaseDescriptor() override { inner_->ReleaseDescriptor(); }

 private:
  Ref<File> inner_;
  std::shared_ptr<FaultyDirectory::State> state_;
  std::shared_ptr<DurableImage> image_;
  DurableImage::NodeRef node_;
};

}  // namespace

// Returns true when the caller must make the operation fail; how it fails, by a false result or an
// exception, is left to the caller.
bool FaultyDirectory::State::Check(Fault kind, WStringView name) {
  std::function<void()> action;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the fault is considered, so Count includes the operations that were refused.
    seen_.push_back({kind, WString(name)});
    if (!armed_ || kind != kind_ || !name.ends_with(suffix_)) return false;
    // With nth = 3, the first two matching operations take remaining_ from 3 to 1 and pass; the
    // third fires. Operations of another kind or suffix do not count down.
    if (remaining_ > 1) {
      --remaining_;
      return false;
    }
    // _exit ends the process without running destructors or exit handlers, so nothing gets a
    // chance to tidy up or flush its buffers.
    if (exit_) _exit(FaultyDirectory::kInjectedExitCode);
    fired_ = true;
    // A persistent fault stays armed with its countdown used up, so every later match fires as
    // well.
    if (!persistent_) armed_ = false;
    if (!action_) return true;
    // Copied under the lock, since action_ may be replaced by another Arm once the lock is
    // released.
    action = action_;
  }
  // Outside the lock: the action may use the directory too.
  action();
  // After an action the operation itself goes ahead as usual.
  return false;
}

void FaultyDirectory::State::Arm(Fault kind, int nth, WString suffix, bool persistent, bool exit,
                                  std::function<void()> action) {
  // There is one fault slot: arming replaces the earlier fault and clears fired_, but keeps the
  // recorded operations and the system error.
  std::lock_guard lock(mutex_);
  armed_ = true;
  exit_ = exit;
  action_ = std::move(action);
  kind_ = kind;
  remaining_ = nth;
  suffix_ = std::move(suffix);
  persistent_ = persistent;
  fired_ = false;
}

void FaultyDirectory::State::Heal() {
  std::lock_guard lock(mutex_);
  // fired_ is kept, so a test can still ask after healing whether the fault struck.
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

void FaultyDirectory::State::SetSystemError(int systemError) {
  std::lock_guard lock(mutex_);
  systemError_ = systemError;
}

void FaultyDirectory::State::ThrowInjected(const WString& name) const {
  int systemError;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the error is built and thrown without holding the lock. Zero selects the
    // plain injected error; another value is passed on as the system's error code.
    systemError = systemError_;
  }
  if (systemError == 0) throw ServerRuntimeError::WithText(14, u"injected failure");
  throw ServerRuntimeError::FromSystem(systemError, {}, 14, uint32_t{0}, uint64_t{0}, name);
}

void FaultyDirectory::State::ResetCounts() {
  std::lock_guard lock(mutex_);
  // Only the record is cleared; the countdown of an armed fault goes on from where it was.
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

void FaultyDirectory::RunAt(Fault kind, int nth, WString suffix, std::function<void()> action) {
  state_->Arm(kind, nth, std::move(suffix), false, false, std::move(action));
}

void FaultyDirectory::FailWithSystemError(int systemError) { state_->SetSystemError(systemError); }
void FaultyDirectory::Heal() { state_->Heal(); }
bool FaultyDirectory::Fired() const { return state_->Fired(); }
int FaultyDirectory::Count(Fault kind, WStringView suffix) const { return state_->Count(kind, suffix); }
void FaultyDirectory::ResetCounts() { state_->ResetCounts(); }

void FaultyDirectory::LoseUnsyncedWrites(std::shared_ptr<CrashClock> clock) {
  if (!clock) clock = std::make_shared<CrashClock>();
  // The folder's present content is taken as durable. Files opened earlier hold no reference to
  // this image and their syncs are not recorded in it, so call this before opening the files under
  // test.
  image_ = std::make_shared<DurableImage>(*inner_, std::move(clock));
}

void FaultyDirectory::SimulateCrash() {
  // Needs an earlier LoseUnsyncedWrites, which makes the image. The clock is stopped before the
  // folder is rebuilt and restarted after it, so that syncs count again from 0 with no crash
  // point. A clock shared with other directories is restarted for them too.
  image_->Clock().CrashNow();
  image_->Restore(*inner_);
  image_->Clock().Restart();
}

bool FaultyDirectory::DeleteFile(const WString& name) {
  if (state_->Check(Fault::Delete, name)) return false;
  const bool deleted = inner_->DeleteFile(name);
  if (deleted) {
    TakeCachedFile(name);  // a deleted name is never served from the table again
    if (image_) image_->Deleted(*inner_, name);
  }
  return deleted;
}

bool FaultyDirectory::DeleteAll() {
  const bool deleted = inner_->DeleteAll();
  if (image_) image_->DeletedAll();
  return deleted;
}

bool FaultyDirectory::RenameFile(const WString& from, const WString& to) {
  // Renames are matched by their target name, here and in ReplaceFile: a suffix of ".tmp" does not
  // catch "a.tmp" renamed to "a".
  if (state_->Check(Fault::Rename, to)) return false;
  const bool renamed = inner_->RenameFile(from, to);
  if (renamed && image_) image_->Renamed(from, to);
  return renamed;
}

bool FaultyDirectory::ReplaceFile(const WString& from, const WString& to) {
  if (state_->Check(Fault::Rename, to)) return false;
  const bool replaced = inner_->ReplaceFile(from, to);
  if (replaced && image_) image_->Renamed(from, to);
  return replaced;
}

bool FaultyDirectory::Sync() {
  // A folder sync has no file name, so only a fault armed with an empty suffix can match it.
  if (state_->Check(Fault::SyncFolder, u"")) return false;
  const bool synced = inner_->Sync();
  if (synced && image_) image_->FolderSynced(*inner_);
  return synced;
}

Ref<File> FaultyDirectory::OpenFile(const WString& name, bool forReading) {
  if (state_->Check(forReading ? Fault::OpenForReading : Fault::Create, name)) {
    // A refused open for reading raises 13 whatever system error is set; a refused creation raises
    // the injected error instead.
    if (forReading) throw ServerRuntimeError::WithText(13, u"injected failure opening " + name);
    state_->ThrowInjected(name);
  }
  Ref<File> file = inner_->OpenFile(name, forReading);
  DurableImage::NodeRef node;
  // The inner file is opened first, so a failed open adds no node. The image also reads through
  // the inner directory, so its own accesses neither trigger faults nor appear in the counts.
  if (image_) node = forReading ? image_->Opened(*inner_, name) : image_->Created(name);
  return MakeRef<FaultyFile>(std::move(file), state_, image_, std::move(node));
}

}  // namespace Toveld::Testing
