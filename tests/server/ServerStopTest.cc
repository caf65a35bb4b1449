// A server process stopped by a stop signal while documents it was given
// are still queued: the stop sequence destroys the collection manager,
// which flushes every collection, before the process ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "collections/CollectionManager.h"
#include "runtime/FileSystem.h"
#include "runtime/Text.h"
#include "server/ProcessEntry.h"
#include "server/ServiceModule.h"
#include "server/StopSignals.h"
#include "tests/support/ManagerTree.h"

namespace Toveld::Testing {
namespace {

constexpr int32_t kDocuments = 40;

// The child: the server's entry on its main thread, as the program runs
// it, and a thread that adds documents through the collection manager
// without flushing them, then runs `afterAdding` and writes `addedMarker`.
[[noreturn]] void RunChild(const std::string& addedMarker, const WString& text = u"Queued text ",
                           void (*afterAdding)() = nullptr) {
  BlockStopSignals();
  g_stopPause = 1000;
  std::thread adder([&] {
    std::string outcome = "added";
    try {
      Ref<Collection> collection = CollectionManager::Instance().CreateCollection(u"Queued", u"");
      for (int32_t i = 0; i < kDocuments; ++i) {
        const WString number = WidenLatin1(std::to_string(i));
        if (AddTo(*collection, NewDocument(text + number, u"http://queued/" + number)) != 0) {
          outcome = "refused";
        }
      }
      if (afterAdding != nullptr) afterAdding();
    } catch (...) {
      outcome = "failed";
    }
    // Whole or not at all for the parent.
    WriteWholeFile(addedMarker + ".tmp", outcome);
    std::filesystem::rename(addedMarker + ".tmp", addedMarker);
  });
  const int code = WinMain("");
  adder.join();
  _exit(code);
}

// Waits until the child has added its documents, stops it as SIGTERM does
// and answers its exit status (-1 when it did not exit).
int StopOnceAdded(pid_t pid, const std::string& marker) {
  for (int i = 0; i < 3000 && !FileExists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadWholeFile(marker), "added");
  EXPECT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stress suite, so that it runs under ThreadSanitizer as well: the
// server's entry and an adding thread make the process-wide objects at
// once.
TEST(ServerStopStress, DocumentsAddedWithoutAFlushAreOnDiskAfterAStopSignal) {
  ManagerTree tree;
  ASSERT_EQ(WinMain("-RegServer"), 0);
  const std::string marker = tree.tree().Child("added");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) RunChild(marker);

  EXPECT_EQ(StopOnceAdded(pid, marker), 0);

  std::optional<CollectionManagerImpl> manager(std::in_place);
  EXPECT_EQ(manager->GetCollection(u"Queued")->GetNumberOfDocuments(99), kDocuments);
}

// A stop that cannot write the documents a collection accepted (here its
// files may not grow past 256 KiB, as a full disk stops them) loses them
// with the process: the general log says which collection and why, and the
// exit status says it was not a clean stop.
TEST(ServerStopTest, AStopThatCannotWriteTheAcceptedDocumentsEndsWithStatusThree) {
  ManagerTree tree;
  ASSERT_EQ(WinMain("-RegServer"), 0);
  const std::string marker = tree.tree().Child("added");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    RunChild(marker, WString(60000, u'w') + u" ", [] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit size{256 * 1024, 256 * 1024};
      setrlimit(RLIMIT_FSIZE, &size);
    });
  }
  EXPECT_EQ(StopOnceAdded(pid, marker), static_cast<int>(kDocumentsNotWrittenExitCode));
  const std::string lines = tree.GeneralLogLines();
  const size_t flushing = lines.find("Flushing collection Queued ended by error 14: ");
  ASSERT_NE(flushing, std::string::npos) << lines;
  EXPECT_NE(lines.find(": File too large\n", flushing), std::string::npos) << lines;
}

}  // namespace
}  // namespace Toveld::Testing
