/*
 * Runs the server as a real child process for tests and asks the kernel what it does. The
 * constructor fills a temporary tree with links to or copies of the build's files and registers
 * the program there; a test then writes its configuration and calls Start. From then on the log
 * file shows progress, and Stop or WaitForExit gives the exit code and forgets the pid. The same
 * spawn and wait helpers run one-off programs such as Java clients, with output collected through
 * files. Separate helpers draw or occupy loopback ports and read a process's listening addresses
 * from /proc.
 */
#include "tests/server/JavaServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/ServerTree.h"

extern char** environ;

namespace Toveld {

namespace {

namespace fs = std::filesystem;

// A loaded machine may take long to start a sanitized server and its VM.
constexpr auto kPatience = std::chrono::minutes(3);

// A hard link where the file system allows one (the program is large), a
// copy otherwise.
void Place(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  std::error_code error;
  fs::create_hard_link(from, to, error);
  // Given no error code, this call throws when the copy fails too, so a tree with a file missing
  // never goes unnoticed.
  if (error) fs::copy_file(from, to);
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output) {
  // posix_spawn wants writable char pointers. They point into these copies, which must not be
  // resized once argv is filled.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // RunForOutput builds the same name to read the errors back, so the suffix must stay equal in
  // both.
  const std::string errors = output + ".stderr";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // argv[0] must be a path, as posix_spawn does not search PATH. Failure comes back as the return
  // value and leaves pid unspecified, hence the reset to -1 that callers test for.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit code of `pid` once it ends; -1 when it must be killed after the
// limit or ends by a signal.
int WaitExit(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // With WNOHANG the call gives 0 while the child runs and its pid once it has ended, which also
    // reaps it.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  // SIGKILL cannot be ignored, so this wait may block; it keeps the killed child from staying a
  // zombie.
  waitpid(pid, nullptr, 0);
  return -1;
}

// The socket inodes the process has open.
std::set<std::string> SocketInodes(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code error;
  // With the error argument, a process that is gone or may not be read gives an empty set here
  // instead of an exception.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    // "socket:[12345]" has 14 characters: 8 go with the prefix and 1 with the closing bracket,
    // which leaves the 5 of "12345".
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  return inodes;
}

}  // namespace

JavaServerProcess::JavaServerProcess() {
  // The program lies in the build's bin folder, so two steps up from its path give the build
  // folder.
  const fs::path build = fs::path(TOVELD_PROGRAM).parent_path().parent_path();
  const fs::path root = root_.path();
  for (const char* file : {"toveld", "ErrorMsgs.dat", "policy.txt"}) Place(build / "bin" / file, root / "bin" / file);
  for (const auto& entry : fs::directory_iterator(build / "bin")) {
    if (entry.path().filename().string().rfind("stopwords_", 0) == 0) {
      Place(entry.path(), root / "bin" / entry.path().filename());
    }
  }
  Place(build / "conf" / "parsers.xml", root / "conf" / "parsers.xml");
  Place(build / "lib" / "ToveldServer.jar", root / "lib" / "ToveldServer.jar");
  Place(build / "Tomcat" / "bin" / "bootstrap_toveld.jar", root / "Tomcat" / "bin" / "bootstrap_toveld.jar");
  const pid_t registration = Spawn({root_.Child("bin/toveld"), "-RegServer"}, root_.Child("registration"));
  // Waiting here means that registration is over before a test can write server.xml or call Start.
  if (registration > 0) WaitExit(registration);
}

JavaServerProcess::~JavaServerProcess() {
  // Stop and WaitForExit set pid_ back to -1, so a child they have reaped is not signalled again
  // under a number the system may have reused. The body runs before root_ is destroyed, so the
  // child is dead by then.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void JavaServerProcess::WriteServerXml(const std::string& text) const {
  WriteWholeFile(root_.Child("conf/server.xml"), text);
}

void JavaServerProcess::PlaceParsers() const {
  const fs::path built = fs::path(FENNICK_PATH).parent_path();
  for (const char* file : {"libFennick.so", "libquery.so", "filters/libkvfilter.so"}) {
    Place(built / file, fs::path(root_.path()) / "parsers" / file);
  }
}

// Returns without waiting for the server to be ready; WaitForLogLine does that. A failed spawn
// leaves pid_ at -1, for which Stop and WaitForExit give -1.
void JavaServerProcess::Start() { pid_ = Spawn({root_.Child("bin/toveld")}, root_.Child("stdout")); }

bool JavaServerProcess::WaitForLogLine(const std::string& prefix) const {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < end) {
    // The whole log is read again each round, so a line written before the call counts as well.
    for (const std::string& line : LogLines()) {
      if (line.rfind(prefix, 0) == 0) return true;
    }
    if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<std::string> JavaServerProcess::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream log(ReadWholeFile(root_.Child("logs/Toveld.log")));
  for (std::string line; std::getline(log, line);) {
    // "HH:MM:SS.<ms>:" ends at the first ':' after the seconds.
    const size_t prefixEnd = line.find(':', 9);
    // In "12:34:56.789:Ready" the search from index 9 skips the colons of the time and finds the
    // one at 12, which leaves "Ready". A line without such a colon is kept whole.
    lines.push_back(prefixEnd == std::string::npos ? line : line.substr(prefixEnd + 1));
  }
  return lines;
}

int JavaServerProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int code = WaitExit(pid_);
  pid_ = -1;
  return code;
}

int JavaServerProcess::WaitForExit() {
  if (pid_ <= 0) return -1;
  // No signal is sent at first, but a server that outlasts kPatience is killed in WaitExit and
  // gives -1.
  const int code = WaitExit(pid_);
  pid_ = -1;
  return code;
}

// Close-on-exec keeps spawned children from inheriting the socket, which would hold the port after
// the destructor has closed it here.
TakenLoopbackPort::TakenLoopbackPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in `address` is still 0, so bind lets the kernel choose one and getsockname reads it
  // back. If a step fails, port_ stays -1.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 1) == 0 &&
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port_ = ntohs(address.sin_port);
  }
}

TakenLoopbackPort::~TakenLoopbackPort() { close(fd_); }

int FreeLoopbackPort() {
  // Linux hands out ephemeral ports from 32768 up by default.
  constexpr int kFirst = 20000;
  constexpr int kLast = 32767;
  // One generator serves all calls, under the mutex because drawing changes its state. The random
  // seed lets test processes that run side by side draw different ports.
  static std::mt19937 random(std::random_device{}());
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int port = std::uniform_int_distribution<int>(kFirst, kLast)(random);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Binding without listening is enough to learn whether the port is taken. After the close
    // nothing reserves it, so the caller should use it soon.
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (free) return port;
  }
  return -1;
}

std::string RunForOutput(const std::vector<std::string>& argv, int& exitCode) {
  TempFolder folder;
  const std::string output = folder.Child("stdout");
  const pid_t pid = Spawn(argv, output);
  exitCode = pid > 0 ? WaitExit(pid) : -1;
  // A failing program's complaint, for the test's report.
  if (exitCode != 0) return ReadWholeFile(output) + ReadWholeFile(output + ".stderr");
  // The text is read before `folder` is destroyed at the end of the function, so the result does
  // not depend on the temporary files.
  return ReadWholeFile(output);
}

std::string RunJavaClient(const std::string& jar, const std::string& mainClass, int registryPort,
                          const std::vector<std::string>& arguments, int& exitCode) {
  const fs::path build = fs::path(TOVELD_PROGRAM).parent_path().parent_path();
  std::vector<std::string> argv = {TOVELD_JAVA, "-cp", (build / "lib" / "ToveldServer.jar").string() + ":" + jar,
                                   mainClass,   "127.0.0.1", std::to_string(registryPort)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunForOutput(argv, exitCode);
}

std::vector<std::string> ListeningAddresses(pid_t pid) {
  constexpr char kListen[] = "0A";
  // The tables under /proc/<pid>/net list the sockets of the whole network namespace; only the
  // inodes tell which belong to this process.
  const std::set<std::string> inodes = SocketInodes(pid);
  std::vector<std::string> addresses;
  for (const char* table : {"tcp", "tcp6"}) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      // The columns are split at blanks. Pairs such as the two queue sizes are joined by a colon
      // and count as one field, which makes the inode the tenth.
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (state != kListen || inodes.count(inode) == 0) continue;
      const size_t colon = local.find(':');
      const std::string hex = local.substr(0, colon);
      // "0100007F:07D1" gives port 0x07D1, which is 2001.
      const int port = std::stoi(local.substr(colon + 1), nullptr, 16);
      // The kernel writes the address as 32-bit words in host order.
      unsigned char bytes[16] = {};
      for (size_t word = 0; word < hex.size() / 8; ++word) {
        const uint32_t value = static_cast<uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
        // Copying the value in host order restores the network byte order inet_ntop expects: on a
        // little-endian machine 0100007F becomes the bytes 7F 00 00 01, or 127.0.0.1. IPv4 has one
        // such word, IPv6 four.
        std::memcpy(bytes + word * 4, &value, 4);
      }
      char text[INET6_ADDRSTRLEN] = {};
      if (hex.size() == 8) {
        inet_ntop(AF_INET, bytes, text, sizeof text);
        addresses.push_back(std::string(text) + ":" + std::to_string(port));
      } else {
        inet_ntop(AF_INET6, bytes, text, sizeof text);
        addresses.push_back("[" + std::string(text) + "]:" + std::to_string(port));
      }
    }
  }
  return addresses;
}

}  // namespace Toveld
