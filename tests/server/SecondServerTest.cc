// A second server started on the installed tree of a running one: it must
// leave every file of that tree as it is (two processes writing one
// collection corrupt it), and the tree must be free again once the first
// server is gone, however it ended.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/Format.h"
#include "server/ProcessEntry.h"
#include "tests/server/JavaServerProcess.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

namespace fs = std::filesystem;

const std::string kSecondBuild = fs::path(TOVELD_PROGRAM).parent_path().parent_path().string();

// What a file of the tree holds and when it was last written.
struct FileState {
  bool directory = false;
  std::string contents;
  fs::file_time_type written;

  bool operator==(const FileState&) const = default;
};

// Every file and folder under `root`, by its path from there.
std::map<std::string, FileState> TreeState(const std::string& root) {
  std::map<std::string, FileState> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink()) continue;
    FileState state;
    state.directory = entry.is_directory();
    if (!state.directory) state.contents = ReadWholeFile(entry.path().string());
    state.written = entry.last_write_time();
    files[fs::relative(entry.path(), root).string()] = state;
  }
  return files;
}

// The paths whose file or folder was made, removed or written between the
// two states.
std::vector<std::string> ChangedPaths(const std::map<std::string, FileState>& before,
                                      const std::map<std::string, FileState>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, state] : before) {
    const auto now = after.find(path);
    if (now == after.end() || !(now->second == state)) changed.push_back(path);
  }
  for (const auto& [path, state] : after) {
    if (before.count(path) == 0) changed.push_back(path);
  }
  return changed;
}

TEST(SecondServerTest, ASecondStartOnAHeldTreeTouchesNothingAndTheTreeIsFreeOnceTheFirstEnds) {
  JavaServerProcess server;
  server.PlaceParsers();
  const int registryPort = FreeLoopbackPort();
  server.WriteServerXml(Format("<ToveldServer><JavaInterfaces><RMIMachineName>127.0.0.1</RMIMachineName>"
                               "<RMIRegistryPort>%d</RMIRegistryPort><CodeBasePort>%d</CodeBasePort>"
                               "</JavaInterfaces></ToveldServer>",
                               registryPort, FreeLoopbackPort()));
  TempFolder files;
  WriteWholeFile(files.Child("apples.txt"), "Orchard apples are crisp.");
  WriteWholeFile(files.Child("pears.txt"), "Orchard pears are sweet.");
  WriteWholeFile(files.Child("plums.txt"), "Orchard plums are purple.");
  const auto client = [&](const std::vector<std::string>& arguments) {
    int exitCode = -1;
    std::string output = RunJavaClient(kSecondBuild + "/examples/ToveldExamples.jar", "com.toveld.examples.ClientExample",
                                       registryPort, arguments, exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    return output;
  };
  // The new run's log alone tells when it is ready.
  const auto start = [&] {
    fs::remove(server.root().Child("logs/Toveld.log"));
    server.Start();
    return server.WaitForLogLine("Started Java VM");
  };

  ASSERT_TRUE(start()) << ReadWholeFile(server.root().Child("logs/Toveld.log"));
  // A collection with an index, a deletion and a crawler on disk, among
  // the files a second server must leave alone.
  EXPECT_EQ(client({"crawl", "Fruit", files.path(), "orchard"}),
            "crawler files type 1\n"
            "crawl 1 new 3 unchanged 0 changed 0 deleted 0 errors 0\n"
            "found 3\n"
            "crawl 2 new 0 unchanged 3 changed 0 deleted 0 errors 0\n"
            "found 3\n");
  fs::remove(files.Child("pears.txt"));
  EXPECT_EQ(client({"crawl", "Fruit", files.path(), "orchard"}),
            "crawler files type 1\n"
            "crawl 1 new 0 unchanged 2 changed 0 deleted 1 errors 0\n"
            "found 2\n"
            "crawl 2 new 0 unchanged 2 changed 0 deleted 0 errors 0\n"
            "found 2\n");

  const std::string tree = fs::canonical(server.root().path()).string();
  const std::map<std::string, FileState> before = TreeState(tree);
  int exitCode = -1;
  const std::string output = RunForOutput({server.root().Child("bin/toveld")}, exitCode);
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(output, Format("Another server runs on the tree %s (it holds %s/%s), so this one does not start\n", tree,
                           tree, kTreeLockFile));
  EXPECT_EQ(ChangedPaths(before, TreeState(tree)), std::vector<std::string>{});
  EXPECT_EQ(client({"find", "Fruit", "plums"}), "found 1\n");

  // Killed, the server ends without its stop sequence: nothing of it stays
  // to hold the tree.
  ASSERT_EQ(kill(server.pid(), SIGKILL), 0);
  EXPECT_EQ(server.WaitForExit(), -1);
  ASSERT_TRUE(start()) << ReadWholeFile(server.root().Child("stdout.stderr"));
  EXPECT_EQ(client({"find", "Fruit", "apples"}), "found 1\n");
  EXPECT_EQ(server.Stop(), 0);

  ASSERT_TRUE(start()) << ReadWholeFile(server.root().Child("stdout.stderr"));
  EXPECT_EQ(client({"find", "Fruit", "orchard"}), "found 2\n");
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace Toveld
