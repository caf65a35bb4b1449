// Service installation and the server's account: what "Service",
// "RegServer" and "UnregServer" leave in the service manager, its unit, the
// registry and the private data, and the accounts and passwords refused.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawlers/base/StoredSecret.h"
#include "platform/system/DataProtection.h"
#include "runtime/FileSystem.h"
#include "server/ProcessEntry.h"
#include "server/ServerRegistry.h"
#include "server/typelib/ServerIdentity.h"
#include "tests/support/RegistryDump.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Holds no space, because the tests splice it unquoted into a command line. It is distinctive
// enough that a hit in a written file can only come from the password itself.
constexpr char kPassword[] = "Pw-7f3q-never-shown";

// The account running the tests, which exists on any machine.
std::string CurrentAccount() {
  // A user id without a passwd entry gives null, and the result is then empty. The entry lives in
  // storage of the C library, so the name is copied out at once.
  const passwd* entry = ::getpwuid(::getuid());
  return entry ? entry->pw_name : "";
}

// A query result other than ERROR_SUCCESS counts as "no service", so a query that fails for
// another reason reads as false too.
bool HasService() {
  ServiceConfig config;
  return InstalledServices().Query(kServiceName, config) == ERROR_SUCCESS;
}

std::string UnitText() { return ReadWholeFile(InstalledServices().UnitPath(kServiceName)); }

// The parts are joined without a separator, so BinDir() has to end with one.
std::string SecretPath(const ScopedServerTree& tree) { return tree.BinDir() + "SCM:" + kAppId; }

// Every file registration writes, for a search for secrets.
std::string EverythingWritten(const ScopedServerTree& tree) {
  // The secret file is not among these; the test that creates it examines it separately.
  return ReadWholeFile(tree.BinDir() + "registry.dat") + ReadWholeFile(tree.BinDir() + "services.dat") + UnitText() +
         tree.GeneralLogText();
}

// Standard input reads `text` while it lives.
class StandardInputFrom {
 public:
  // The whole text is written before anything reads it, so it must fit in the pipe's buffer or the
  // write blocks; the longest used here is 1025 bytes. Closing the write end lets the reader see
  // end of file after the text, and an empty text gives end of file at once.
  explicit StandardInputFrom(const std::string& text) : saved_(::dup(STDIN_FILENO)) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(::write(pipeEnds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(pipeEnds[1]);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    ::close(pipeEnds[0]);
  }
  // dup2 also closes the pipe's read end on descriptor 0, so text left unread is dropped with it.
  ~StandardInputFrom() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// Three registrations run in one tree, and each starts from what the one before left, so their
// order matters.
TEST(ServiceInstallationTest, ServiceRunsAsItsAccountAndRegisteringAgainReplacesIt) {
  ScopedServerTree tree;
  const std::string account = CurrentAccount();
  ASSERT_FALSE(account.empty());

  ASSERT_EQ(WinMain("-Service " + account + " " + kPassword), 0);
  ServiceConfig config;
  ASSERT_EQ(InstalledServices().Query(kServiceName, config), ERROR_SUCCESS);
  EXPECT_EQ(config.displayName, kServiceName);
  EXPECT_EQ(config.type, 0x10u);
  EXPECT_EQ(config.startType, 2u);
  EXPECT_EQ(config.errorControl, 1u);
  EXPECT_EQ(config.binaryPath, "\"" + CurrentProgramPath() + "\"");
  EXPECT_EQ(config.dependencies, std::vector<std::string>{"RPCSS"});
  EXPECT_EQ(config.account, account);
  // The newlines on both sides demand a whole line; without them "User=ann" would also match
  // "User=anna".
  EXPECT_NE(UnitText().find("\nExecStart=\"" + CurrentProgramPath() + "\"\n"), std::string::npos) << UnitText();
  EXPECT_NE(UnitText().find("\nUser=" + account + "\n"), std::string::npos) << UnitText();

  // Again without an account: the old service is replaced by one of
  // LocalSystem.
  ASSERT_EQ(WinMain("-Service"), 0);
  ASSERT_EQ(InstalledServices().Query(kServiceName, config), ERROR_SUCCESS);
  EXPECT_EQ(config.account, "LocalSystem");
  // LocalSystem is expressed by the absence of the line, not by a name in it.
  EXPECT_EQ(UnitText().find("User="), std::string::npos) << UnitText();

  // Registering as a local server removes the service and "LocalService".
  ASSERT_EQ(WinMain("-RegServer"), 0);
  EXPECT_FALSE(HasService());
  EXPECT_FALSE(FileExists(InstalledServices().UnitPath(kServiceName)));
  RegistryKey app;
  ASSERT_EQ(app.Open(ClassesRoot(), std::string("AppID\\") + kAppId, kKeyRead), ERROR_SUCCESS);
  // With no buffer the call asks just whether the value exists. The key was opened above, so "not
  // found" concerns the value alone.
  uint32_t size = 0;
  EXPECT_EQ(app.QueryValue("LocalService", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(EverythingWritten(tree).find(kPassword), std::string::npos);
}

TEST(ServiceInstallationTest, UnregServerStopsAndDeletesTheService) {
  ScopedServerTree tree;
  ASSERT_EQ(WinMain("-Service"), 0);
  // A process of this program stands for the running service.
  const pid_t service = ::fork();
  ASSERT_GE(service, 0);
  // The child stays in this loop until a signal ends it. If it left the loop, a second copy of the
  // test would run on.
  if (service == 0) {
    for (;;) ::pause();
  }
  // Gives "-UnregServer" a process to stop, so it must come before that call.
  ASSERT_EQ(InstalledServices().SetProcess(kServiceName, service), ERROR_SUCCESS);

  EXPECT_EQ(WinMain("-UnregServer"), 0);
  int status = 0;
  // Waits until the child has ended, which works because it is the test's own child; a child that
  // was not stopped would keep the test here.
  ASSERT_EQ(::waitpid(service, &status, 0), service);
  // WTERMSIG has a meaning only when WIFSIGNALED holds, hence the order.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(HasService());
  EXPECT_FALSE(FileExists(InstalledServices().UnitPath(kServiceName)));
}

TEST(ServiceInstallationTest, RegServerWithAnAccountKeepsThePasswordOnlyInTheSecretFileUntilUnregServer) {
  ScopedServerTree tree;
  const std::string account = CurrentAccount();
  {
    // The "-" in the password's place makes the server read it from standard input. The block ends
    // the redirection right after the call.
    StandardInputFrom input(std::string(kPassword) + "\n");
    ASSERT_EQ(WinMain("-RegServer " + account + " -"), 0);
  }
  RegistryKey app;
  ASSERT_EQ(app.Open(ClassesRoot(), std::string("AppID\\") + kAppId, kKeyRead), ERROR_SUCCESS);
  char runAs[256] = {};
  uint32_t size = sizeof runAs;
  ASSERT_EQ(app.QueryValue("RunAs", nullptr, runAs, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(runAs), account);

  struct stat info {};
  ASSERT_EQ(::stat(SecretPath(tree).c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The file holds the password protected with the installation's key,
  // never in the clear.
  std::string expected;
  // Builds the 16-bit little-endian form, "P" becoming the bytes 50 00. This works because the
  // password is plain ASCII; its 19 characters give 38 bytes.
  for (const char c : std::string(kPassword)) expected += std::string{c, '\0'};
  const std::string stored = ReadWholeFile(SecretPath(tree));
  EXPECT_TRUE(DataProtection::IsBlob(stored));
  EXPECT_EQ(stored.find(expected), std::string::npos);
  // The protected text includes its 16-bit terminator, so 40 bytes come back for the 38 of the
  // password.
  EXPECT_EQ(DataProtection(DataProtectionKeyPath()).Unprotect(stored), expected + std::string(2, '\0'));
  EXPECT_FALSE(HasService());
  EXPECT_EQ(EverythingWritten(tree).find(kPassword), std::string::npos);

  // The secret goes with the registration it was given for.
  EXPECT_EQ(WinMain("-UnregServer"), 0);
  EXPECT_FALSE(FileExists(SecretPath(tree)));
  // With nothing left to remove, unregistering still succeeds.
  EXPECT_EQ(WinMain("-UnregServer"), 0);
}

TEST(ServiceInstallationTest, RefusedCredentialsEndNonZeroAndInstallNothing) {
  const std::string account = CurrentAccount();
  // 1024 characters are refused for "-Service", given on the command line or through standard
  // input, while "-RegServer" already refuses 256.
  const std::string longPassword(1024, 'p');
  const std::string widePassword(256, 'w');
  const struct {
    std::string arguments;
    std::string input;
  } cases[] = {
      {"-Service no-such-toveld-account pw", ""},
      {"-RegServer no-such-toveld-account pw", ""},
      {"-Service " + std::string(1024, 'a') + " pw", ""},
      {"-Service " + account + " " + longPassword, ""},
      {"-Service " + account + " -", longPassword + "\n"},
      {"-RegServer " + account + " " + widePassword, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.substr(0, 40));
    // A fresh tree per case, so nothing an earlier case left can affect the next.
    ScopedServerTree tree;
    // Cases without input get an immediate end of file, so a read cannot wait on a terminal.
    StandardInputFrom input(c.input);
    // A process hands on just the low eight bits of its exit status: 256 is not zero, yet 256 &
    // 0xFF is, and the caller would take it for success.
    EXPECT_NE(WinMain(c.arguments) & 0xFF, 0);
    // The dump holds the root key's own line and nothing below it.
    EXPECT_EQ(DumpRegistry(ClassesRoot()), std::vector<std::string>{"HKEY_CLASSES_ROOT"});
    EXPECT_FALSE(HasService());
    EXPECT_FALSE(FileExists(InstalledServices().UnitPath(kServiceName)));
    EXPECT_FALSE(FileExists(SecretPath(tree)));
    EXPECT_EQ(tree.GeneralLogText().find("pw"), std::string::npos);
    EXPECT_EQ(tree.GeneralLogText().find("ppp"), std::string::npos);
  }
}

}  // namespace
}  // namespace Toveld
