#include "runtime/CrashDump.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/HardwareException.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

std::vector<std::filesystem::path> Dumps(const std::string& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".dmp") found.push_back(entry.path());
  }
  return found;
}

// In the child: no core file, the handler, then a fault. The SIGSEGV is a
// real one, at an unmapped address (not null, which UBSan would catch
// first); the other signals are raised.
void InstallAndFault(int signalNumber) {
  const struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  InstallCrashHandler();
  if (signalNumber == SIGSEGV) {
    volatile uintptr_t unmapped = 64;  // opaque to the compiler
    *reinterpret_cast<volatile int*>(unmapped) = 1;
  }
  raise(signalNumber);
}

class CrashDumpTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { SetCrashDumpFolder(tree_.Child("")); }
  void TearDown() override { SetCrashDumpFolder(""); }
  TempFolder tree_;
};

// In a child process: install the handler, fault; the child dies of the
// signal and leaves its dump behind.
TEST_P(CrashDumpTest, FaultWritesTheDumpAndTheProcessDiesOfTheSignal) {
  const int signalNumber = GetParam();
  const time_t before = time(nullptr);
  EXPECT_EXIT(InstallAndFault(signalNumber), ::testing::KilledBySignal(signalNumber), "");
  const auto dumps = Dumps(tree_.path());
  ASSERT_EQ(dumps.size(), 1u);
  const long seconds = std::stol(dumps[0].stem().string());
  EXPECT_GE(seconds, static_cast<long>(before));
  EXPECT_LE(seconds, static_cast<long>(time(nullptr)));
  struct stat status {};
  ASSERT_EQ(stat(dumps[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::string dump = ReadWholeFile(dumps[0]);
  EXPECT_EQ(dump.rfind("signal " + std::to_string(signalNumber) + " (", 0), 0u) << dump;
  EXPECT_NE(dump.find("\naddress 0x"), std::string::npos) << dump;
  if (signalNumber == SIGSEGV) {
    EXPECT_NE(dump.find("\naddress 0x40\n"), std::string::npos) << dump;
  }
  const size_t trace = dump.find("\nbacktrace:\n");
  ASSERT_NE(trace, std::string::npos) << dump;
  EXPECT_GT(dump.size(), trace + 12) << "no frames: " << dump;
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashDumpTest, ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// Two dumps in the same second share a name: the second replaces the first,
// mode 0600 included.
TEST(WriteMiniDumpTest, SecondDumpOfTheSameSecondReplacesTheFirst) {
  TempFolder tree;
  SetCrashDumpFolder(tree.Child(""));
  for (int attempt = 0; attempt < 3; ++attempt) {
    const time_t start = time(nullptr);
    HardwareExceptionInfo first{SIGBUS, 1, nullptr};
    WriteMiniDump(&first);
    chmod((tree.Child("") + std::to_string(start) + ".dmp").c_str(), 0644);
    HardwareExceptionInfo second{SIGFPE, 2, reinterpret_cast<const void*>(uintptr_t{0xbeef})};
    WriteMiniDump(&second);
    if (time(nullptr) != start) {  // crossed a second: try again in a clean folder
      for (const auto& d : Dumps(tree.Child(""))) std::filesystem::remove(d);
      continue;
    }
    const auto dumps = Dumps(tree.Child(""));
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = ReadWholeFile(dumps[0]);
    EXPECT_EQ(dump.rfind("signal " + std::to_string(SIGFPE) + " (SIGFPE)\ncode 0x2\naddress 0xbeef\n", 0), 0u)
        << dump;
    struct stat status {};
    ASSERT_EQ(stat(dumps[0].c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    break;
  }
  SetCrashDumpFolder("");
}

TEST(TranslateHardwareExceptionTest, WritesADumpAndRaisesCodeMinusOne) {
  TempFolder tree;
  SetCrashDumpFolder(tree.Child(""));
  ClearErrorTemplatesForTesting();
  InsertBuiltInErrorTemplates();
  HardwareExceptionInfo info{0, 0xC0000005u, nullptr};
  try {
    TranslateHardwareException(0xC0000005u, &info);
    ADD_FAILURE() << "did not throw";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, -1);
    EXPECT_EQ(e.message, u"Hardware Error: c0000005");
  }
  const auto dumps = Dumps(tree.Child(""));
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(ReadWholeFile(dumps[0]).rfind("signal 0 (none)\ncode 0xc0000005\n", 0), 0u);
  ClearErrorTemplatesForTesting();
  SetCrashDumpFolder("");
}

// Without a dump folder that can be written the dump is skipped and the
// error is raised all the same.
TEST(TranslateHardwareExceptionTest, UnwritableDumpIsSkipped) {
  SetCrashDumpFolder("/nonexistent-toveld-folder/");
  EXPECT_THROW(TranslateHardwareException(1, nullptr), ServerRuntimeError);
  SetCrashDumpFolder("");
}

}  // namespace
}  // namespace Toveld
