// A jar that lacks a class the natives need stops the server at start-up:
// each registration logs its line and ends the process with exit code 1.
// Each case runs the registrations in a child process of its own, over the
// server's classes less one.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace Toveld {
namespace {

// The exit status of the probe over the server's classes without
// `missing` (a class file's path in the class tree), with its general log.
int RunWithout(const std::string& missing, std::string& log) {
  TempFolder folder;
  const std::string classes = folder.Child("classes");
  std::filesystem::copy(TOVELD_SERVER_CLASSES, classes, std::filesystem::copy_options::recursive);
  if (!missing.empty()) {
    EXPECT_TRUE(std::filesystem::remove(classes + "/" + missing)) << missing;
  }

  std::string probe = TOVELD_REGISTRATION_PROBE;
  std::string logFolder = folder.path();
  char* argv[] = {probe.data(), const_cast<char*>(classes.c_str()), logFolder.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, probe.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  log = ReadWholeFile(folder.Child("Toveld.log"));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RegistrationFailureTest, MissingClassesEndTheProcessWithTheirLine) {
  struct Case {
    const char* missing;
    const char* line;
  };
  const Case cases[] = {
      {"com/toveld/server/CollectionManagerImpl.class",
       "Can't start server becuase can't find Collection Manager class"},
      {"com/toveld/server/CollectionInfo.class", "Can't find com.toveld.server.CollectionInfo. Aborted."},
      {"com/toveld/server/Server$LanguageInfo.class", "Can't find com.toveld.server.Server$LanguageInfo. Aborted."},
      {"com/toveld/server/ServerImpl.class", "Can't start server becuase can't find Server class"},
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(RunWithout(c.missing, log), 1) << c.missing;
    EXPECT_NE(log.find(std::string(c.line) + "\n"), std::string::npos) << c.missing << "\n" << log;
  }
  // The whole jar registers.
  std::string log;
  EXPECT_EQ(RunWithout("", log), 0) << log;
}

}  // namespace
}  // namespace Toveld
