// FaultyDirectory: a Directory that forwards every operation to another
// one (a RAMDirectory or an FSDirectory) and fails chosen operations on
// demand, as a full disk, a failing device or a refused rename would, for
// tests of what the index leaves behind and recovers after a failure.
//
//   Ref<FaultyDirectory> dir = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
//   dir->FailAt(Fault::Write, 3);                  // the 3rd write from now
//   dir->FailAt(Fault::Rename, 1, u"0segments");   // the next rename onto it
//
// A failed write, file sync or creation raises ServerRuntimeError 14
// ("injected failure"), as the real ones do; a failed rename, deletion or
// folder sync returns false. Files opened through the directory carry the
// faults too, also after the fault is armed. Only one fault is armed at a
// time; it fires once (or, when persistent, on every matching operation
// from then on) until Heal. The inner directory sees the same files
// without faults: reopen it to check what a failure left on disk. A failed
// opening for reading (a file there that cannot be opened: too many open
// files, no permission, a device error) raises 13 naming the file.
//
// Every operation is counted by kind and file name, so a test can run an
// operation once to learn how many writes it makes and then fail each of
// them in turn. Thread-safe (one mutex for the fault and the counts).
//
// Lost unsynced writes: after LoseUnsyncedWrites the directory also keeps
// what a crash would leave of the inner one (DurableImage), and
// SimulateCrash makes the inner directory just that. A sync that fails
// (injected or not) makes nothing durable.
//
//   dir->LoseUnsyncedWrites();
//   dir->Clock().CrashBeforeSync(4);  // the 4th sync from now never happens
//   ... run the operation, let go of every object over the directory ...
//   dir->SimulateCrash();             // then reopen and check
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/Text.h"
#include "tests/support/CrashClock.h"
#include "tests/support/DurableImage.h"

namespace Toveld::Testing {

enum class Fault {
  Create,      // OpenFile for writing
  Write,       // File::Write
  SyncFile,    // File::Flush (making a file's data durable)
  Rename,      // RenameFile and ReplaceFile (by the target's name)
  Delete,      // DeleteFile
  SyncFolder,  // Directory::Sync
  OpenForReading,  // OpenFile for reading
};

class FaultyDirectory final : public Directory {
 public:
  explicit FaultyDirectory(Ref<Directory> inner);

  // Arms a fault on the `nth` operation of `kind` from now (1: the next one)
  // whose file name ends with `suffix` (any name when it is empty); with
  // `persistent`, on that one and every matching one after it.
  void FailAt(Fault kind, int nth, WString suffix = {}, bool persistent = false);
  // Arms the same kind of fault, but when it fires the process ends at once
  // with _exit(kInjectedExitCode), before the operation: a crash at that
  // point, for a test's child process.
  static constexpr int kInjectedExitCode = 77;
  void ExitAt(Fault kind, int nth, WString suffix = {});
  // Arms the same kind of operation, but when it comes `action` runs on the
  // operation's thread, before the operation, which then goes on without a
  // fault: a look at what others see at that point.
  void RunAt(Fault kind, int nth, WString suffix, std::function<void()> action);
  // From now on a failed write, file sync or creation raises as the
  // system's `systemError` (an errno value) would: 14 with the system's
  // cause at the end of its message (ServerRuntimeError::FromSystem),
  // "No space left on device" for ENOSPC. 0: "injected failure" again.
  void FailWithSystemError(int systemError);
  // Disarms the fault.
  void Heal();
  // True once the armed fault has fired.
  bool Fired() const;
  // Operations of `kind` seen since the directory was made (or ResetCounts)
  // on files whose name ends with `suffix` (every file when empty).
  int Count(Fault kind, WStringView suffix = {}) const;
  void ResetCounts();
  Ref<Directory> Inner() const { return inner_; }

  // From now on the directory records what a crash would leave of the
  // inner one, whose files now are taken as durable. The directories of
  // one simulated process share `clock` (when null, the directory has a
  // clock of its own). REQUIRES: no other thread uses the directory yet;
  // called once.
  void LoseUnsyncedWrites(std::shared_ptr<CrashClock> clock = nullptr);
  // The crash point. REQUIRES: LoseUnsyncedWrites.
  CrashClock& Clock() const { return image_->Clock(); }
  // The crash: no further sync reaches the disk (the clock stops), the inner
  // directory becomes what the syncs before left of it, and the clock
  // restarts without a crash point. REQUIRES: LoseUnsyncedWrites; nothing
  // uses the directory meanwhile (files still open keep what they hold).
  void SimulateCrash();

  bool List(std::vector<WString>& names) override { return inner_->List(names); }
  bool FileExists(const WString& name) override { return inner_->FileExists(name); }
  time_t FileModified(const WString& name) override { return inner_->FileModified(name); }
  bool DeleteFile(const WString& name) override;
  bool DeleteAll() override;
  bool RenameFile(const WString& from, const WString& to) override;
  bool ReplaceFile(const WString& from, const WString& to) override;
  bool Sync() override;
  uint64_t FileLength(const WString& name) override { return inner_->FileLength(name); }
  Ref<MappedFile> OpenMappedFile(const WString& name, bool readOnly) override {
    return inner_->OpenMappedFile(name, readOnly);
  }
  Ref<File> OpenFile(const WString& name, bool forReading) override;

  // The shared record of faults and counts; files keep it alive.
  class State;

 private:
  Ref<Directory> inner_;
  std::shared_ptr<State> state_;
  // Set by LoseUnsyncedWrites; files keep it alive.
  std::shared_ptr<DurableImage> image_;
};

class FaultyDirectory::State {
 public:
  // Counts the operation; true when it is to fail.
  bool Check(Fault kind, WStringView name);
  void Arm(Fault kind, int nth, WString suffix, bool persistent, bool exit = false,
           std::function<void()> action = nullptr);
  void Heal();
  bool Fired() const;
  int Count(Fault kind, WStringView suffix) const;
  void ResetCounts();
  void SetSystemError(int systemError);
  // Raises the injected failure of an operation on `name`.
  [[noreturn]] void ThrowInjected(const WString& name) const;

 private:
  struct Operation {
    Fault kind;
    WString name;
  };

  mutable std::mutex mutex_;
  bool armed_ = false;
  Fault kind_ = Fault::Write;
  int remaining_ = 0;  // matching operations until the fault fires
  WString suffix_;
  bool persistent_ = false;
  bool exit_ = false;
  std::function<void()> action_;
  bool fired_ = false;
  int systemError_ = 0;
  std::vector<Operation> seen_;
};

}  // namespace Toveld::Testing
