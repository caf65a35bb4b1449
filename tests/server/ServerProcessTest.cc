// The server program in a child process, stopped by a real signal: a stop
// during the start-up, and a service's reports to the service manager.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace Toveld {
namespace {

// An installed tree with a copy of the program: <root>/bin/toveld and
// <root>/conf/parsers.xml, so that the program's folders are the tree's.
class ServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.Child("bin"));
    std::filesystem::create_directories(root_.Child("conf"));
    std::filesystem::copy_file(TOVELD_PROGRAM, Program());
    std::filesystem::copy_file(std::string(TOVELD_CONF_DIR) + "/parsers.xml", root_.Child("conf/parsers.xml"));
  }

  std::string Program() const { return root_.Child("bin/toveld"); }

  // Starts the program with `argument` (none when empty), standard output
  // to <root>/stdout, and `extraEnvironment` in place of any service
  // manager variables of this process.
  pid_t Start(const std::string& argument, const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("INVOCATION_ID=", 0) != 0 && entry.rfind("NOTIFY_SOCKET=", 0) != 0) environment.push_back(entry);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = Program();
    std::string arg = argument;
    std::vector<char*> argv = {program.data()};
    if (!arg.empty()) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, root_.Child("stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // The child's exit code; -1 (after killing it) when it did not end by
  // itself within the limit, or ended by a signal.
  static int WaitExit(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }

  int Run(const std::string& argument) { return WaitExit(Start(argument)); }

  bool WaitForStdout(const std::string& text) const {
    for (int i = 0; i < 3000; ++i) {
      if (ReadWholeFile(root_.Child("stdout")) == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TempFolder root_;
};

// server.xml is a pipe here, so the child stays inside its start-up (reading
// server.xml) until the test writes it: SIGTERM sent then is kept, and the
// message loop ends as soon as it starts.
TEST_F(ServerProcessTest, SignalDuringStartUpEndsTheLoopAsSoonAsItStarts) {
  ASSERT_EQ(Run("-RegServer"), 0);
  const std::string serverXml = root_.Child("conf/server.xml");
  ASSERT_EQ(mkfifo(serverXml.c_str(), 0600), 0);
  const pid_t pid = Start("");
  ASSERT_TRUE(WaitForStdout("Service started\n"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);

  int fd = -1;
  for (int i = 0; i < 3000 && fd < 0; ++i) {
    fd = open(serverXml.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO until the child reads
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(fd, 0);
  const std::string body = "<ToveldServer><ComInterfaces><IdleTimeout>-1</IdleTimeout></ComInterfaces></ToveldServer>";
  EXPECT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
  close(fd);

  EXPECT_EQ(WaitExit(pid), 0);
  const std::string log = ReadWholeFile(root_.Child("logs/Toveld.log"));
  EXPECT_NE(log.find("***************** Brevora Server Starting *****************"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error parsing"), std::string::npos) << log;
}

// Started by the service manager: SIGTERM becomes the stop control, and the
// notification socket hears each state in turn.
TEST_F(ServerProcessTest, ServiceReportsEachStateAndStopsOnSigterm) {
  ASSERT_EQ(Run("-Service"), 0);
  const std::string socketPath = root_.Child("notify");
  const int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  timeval limit{30, 0};
  setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

  const pid_t pid = Start("", {"NOTIFY_SOCKET=" + socketPath});
  std::vector<std::string> notes;
  char buffer[256];
  auto receive = [&] {
    const ssize_t n = recv(listener, buffer, sizeof buffer, 0);
    if (n > 0) notes.emplace_back(buffer, static_cast<size_t>(n));
    return n > 0;
  };
  while (receive() && notes.back() != "READY=1\nSTATUS=Running") {
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid), 0);
  while (notes.size() < 4 && receive()) {
  }
  close(listener);
  EXPECT_EQ(notes, (std::vector<std::string>{"STATUS=Starting", "READY=1\nSTATUS=Running",
                                             "STOPPING=1\nSTATUS=Stopping", "STATUS=Stopped"}));
  EXPECT_EQ(ReadWholeFile(root_.Child("stdout")), "");  // a service's events go to syslog
}

// The lines README.md shows after "$ run/bin/toveld --help", up to the
// end of their block.
std::string GuideHelp() {
  std::istringstream readme(ReadWholeFile(std::string(TOVELD_SOURCE_DIR) + "/README.md"));
  std::string shown;
  bool inHelp = false;
  for (std::string line; std::getline(readme, line);) {
    if (inHelp && line.rfind("```", 0) == 0) break;
    if (inHelp) shown += line + "\n";
    if (line == "$ run/bin/toveld --help") inHelp = true;
  }
  return shown;
}

// The help switches print every switch of the command line, one a line, as
// the guide shows them, and end the program before anything starts: no
// server, no log, nothing registered.
TEST_F(ServerProcessTest, HelpSwitchesPrintTheSwitchesAndStartNothing) {
  const std::string guide = GuideHelp();
  ASSERT_NE(guide, "");
  for (const char* help : {"-h", "--help", "-?"}) {
    SCOPED_TRACE(help);
    EXPECT_EQ(Run(help), 0);
    const std::string out = ReadWholeFile(root_.Child("stdout"));
    for (const char* line : {"\n  -RegServer [ACCOUNT [PASSWORD]]  ", "\n  -Service [ACCOUNT [PASSWORD]]    ",
                             "\n  -UnregServer                     ", "\n  -h, --help, -?                   "}) {
      EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
    EXPECT_EQ(out.rfind("Usage: toveld [SWITCH]\n", 0), 0u) << out;
    EXPECT_EQ(out, guide);
  }
  EXPECT_FALSE(std::filesystem::exists(root_.Child("logs/Toveld.log")));
  EXPECT_FALSE(std::filesystem::exists(root_.Child("registry.dat")));
}

}  // namespace
}  // namespace Toveld
