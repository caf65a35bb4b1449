#include "runtime/CrashDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

namespace Toveld {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kPathCapacity = 4096;
constexpr int kMaxFrames = 64;

std::atomic<bool> dumpInProgress{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the dump flag is used from signal handlers");

// The dump folder, fixed before faults can happen; empty: the program's.
char dumpFolder[kPathCapacity];

// Fixed-size text built without allocation, for the signal handler.
class SignalSafeText {
 public:
  void Append(const char* s) { Append(s, std::strlen(s)); }
  void Append(const char* s, size_t n) {
    if (n > sizeof text_ - 1 - length_) n = sizeof text_ - 1 - length_;
    std::memcpy(text_ + length_, s, n);
    length_ += n;
    text_[length_] = '\0';
  }
  void AppendNumber(uint64_t v, unsigned base) {
    char digits[24];
    size_t n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v % base];
      v /= base;
    } while (v != 0);
    while (n > 0) Append(&digits[--n], 1);
  }
  const char* c_str() const { return text_; }
  size_t size() const { return length_; }

 private:
  char text_[kPathCapacity + 64] = {};
  size_t length_ = 0;
};

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "none";
  }
}

// Appends the folder that dumps go to, ending with '/'.
void AppendDumpFolder(SignalSafeText& path) {
  if (dumpFolder[0] != '\0') {
    path.Append(dumpFolder);
    return;
  }
  char program[kPathCapacity];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof program) return;
  size_t end = static_cast<size_t>(n);
  while (end > 0 && program[end - 1] != '/') --end;
  path.Append(program, end);
}

void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t written = write(fd, data, n);
    if (written <= 0) return;
    data += written;
    n -= static_cast<size_t>(written);
  }
}

void CrashSignalHandler(int signalNumber, siginfo_t* info, void*) {
  HardwareExceptionInfo hw;
  hw.signalNumber = signalNumber;
  hw.code = static_cast<uint32_t>(info->si_code);
  hw.address = info->si_addr;
  WriteMiniDump(&hw);
  // Die of the signal: with the default action restored, the raised signal
  // is delivered when this handler returns (a real fault would recur too).
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, nullptr);
  raise(signalNumber);
}

// The calling thread's alternate signal stack, when it got ours.
struct AlternateStack {
  void* memory = nullptr;
  size_t size = 0;

  ~AlternateStack() {
    if (memory == nullptr) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    munmap(memory, size);
  }
};
thread_local AlternateStack alternateStack;

void EnsureAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0) return;
  // A stack set up by someone else (a sanitizer runtime, the JVM) stays: its
  // owner frees it when the thread ends.
  if ((current.ss_flags & SS_DISABLE) == 0) return;
  const long minimum = sysconf(_SC_SIGSTKSZ);
  const size_t size = minimum > 128 * 1024 ? static_cast<size_t>(minimum) : 128 * 1024;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, size);
    return;
  }
  alternateStack.memory = memory;
  alternateStack.size = size;
}

}  // namespace

void SetCrashDumpFolder(std::string_view folder) {
  const size_t n = folder.size() < kPathCapacity - 1 ? folder.size() : 0;
  std::memcpy(dumpFolder, folder.data(), n);
  dumpFolder[n] = '\0';
}

void InstallCrashHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    // backtrace() loads its unwinder on first use, which allocates: do it
    // here, not in the signal handler.
    void* frames[2];
    backtrace(frames, 2);
    struct sigaction action {};
    action.sa_sigaction = CrashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kFaultSignals) sigaction(s, &action, nullptr);
  });
  EnsureAlternateStack();
}

void WriteMiniDump(const HardwareExceptionInfo* info) {
  if (dumpInProgress.exchange(true)) return;
  SignalSafeText path;
  AppendDumpFolder(path);
  // "%d" of the time: signed 32-bit seconds since 1970.
  const int32_t now = static_cast<int32_t>(time(nullptr));
  if (now < 0) path.Append("-");
  path.AppendNumber(now < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(now)) : static_cast<uint64_t>(now), 10);
  path.Append(".dmp");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    fchmod(fd, 0600);  // a replaced file keeps its mode otherwise
    SignalSafeText text;
    const int signalNumber = info != nullptr ? info->signalNumber : 0;
    text.Append("signal ");
    text.AppendNumber(static_cast<uint64_t>(signalNumber), 10);
    text.Append(" (");
    text.Append(SignalName(signalNumber));
    text.Append(")\ncode 0x");
    text.AppendNumber(info != nullptr ? info->code : 0, 16);
    text.Append("\naddress 0x");
    text.AppendNumber(reinterpret_cast<uintptr_t>(info != nullptr ? info->address : nullptr), 16);
    text.Append("\nbacktrace:\n");
    WriteAll(fd, text.c_str(), text.size());
    void* frames[kMaxFrames];
    const int depth = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, depth, fd);
    close(fd);
  }
  dumpInProgress.store(false);
}

}  // namespace Toveld
