// A jar that lacks a class the natives need stops the server at start-up:
// each registration logs its line and ends the process with exit code 1.
// Each case runs the registrations in a child process of its own, over the
// server's classes less one.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace Toveld {
namespace {

// The exit status of the probe over the server's classes without
// `missing` (a class file's path in the class tree), with its general log.
// `change` may alter the copied class tree before the probe runs.
int RunWithout(const std::string& missing, std::string& log,
               const std::function<void(const std::string&)>& change = nullptr) {
  TempFolder folder;
  const std::string classes = folder.Child("classes");
  std::filesystem::copy(TOVELD_SERVER_CLASSES, classes, std::filesystem::copy_options::recursive);
  if (!missing.empty()) {
    EXPECT_TRUE(std::filesystem::remove(classes + "/" + missing)) << missing;
  }
  if (change) change(classes);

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

// The probe without `missing` ends with exit code 1 and logs `line`.
void ExpectStopWith(const std::string& missing, const std::string& line) {
  std::string log;
  EXPECT_EQ(RunWithout(missing, log), 1) << missing;
  EXPECT_NE(log.find(line + "\n"), std::string::npos) << missing << "\n" << log;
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
  for (const Case& c : cases) ExpectStopWith(c.missing, c.line);
  // The whole jar registers.
  std::string log;
  EXPECT_EQ(RunWithout("", log), 0) << log;
}

// The record classes of the collection's lists and searches.
TEST(RegistrationFailureTest, MissingCollectionRecordClassesEndTheProcessWithTheirLine) {
  ExpectStopWith("com/toveld/server/PartitionInformation.class",
                 "Can't find com.toveld.server.PartitionInformation.  Aborted.");
  ExpectStopWith("com/toveld/server/AttributeInformation.class",
                 "Can't find com.toveld.server.AttributeInformation. Aborted.");
  ExpectStopWith("com/toveld/server/SearchResults$Result.class",
                 "Can't find com.toveld.server.SearchResults$Result. Aborted.");
  ExpectStopWith("com/toveld/server/SearchResults$Result$DocAttribute.class",
                 "Can't find com.toveld.server.SearchResults$Result$DocAttribute. Aborted.");
}

// The crawler classes' records, which the directory crawler class's
// registration caches for every crawler class.
TEST(RegistrationFailureTest, MissingCrawlerClassesEndTheProcessWithTheirLine) {
  ExpectStopWith("com/toveld/server/DirCrawlerImpl.class", "Can't find com.toveld.server.DirCrawlerImpl. Aborted.");
  ExpectStopWith("com/toveld/server/CrawlerStats.class", "Can't find com.toveld.server.CrawlerStats. Aborted.");
  ExpectStopWith("com/toveld/server/ScheduleInfo.class", "Can't find com.toveld.server.ScheduleInfo. Aborted.");
}

// A DirCrawlerImpl class that lacks one of its natives: its binding fails,
// and the registrations after it go on.
TEST(RegistrationFailureTest, ADirectoryCrawlerClassWithoutANativeLeavesTheRestRegistered) {
  std::string log;
  const int status = RunWithout("", log, [](const std::string& classes) {
    const std::string path = classes + "/com/toveld/server/DirCrawlerImpl.class";
    std::string bytes = ReadWholeFile(path);
    const size_t at = bytes.find("isRecursive");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 11, "isRecursivx");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log.find("Aborted."), std::string::npos) << log;
}

// A CollectionImpl class that lacks one of the natives the server binds:
// the class is found, but binding its table fails.
TEST(RegistrationFailureTest, ACollectionClassWithoutANativeStopsTheRegistration) {
  std::string log;
  const int status = RunWithout("", log, [](const std::string& classes) {
    const std::string path = classes + "/com/toveld/server/CollectionImpl.class";
    std::string bytes = ReadWholeFile(path);
    // Renamed in the constant pool, with the same length.
    const size_t at = bytes.find("searchXml");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 9, "searchXmm");
    ASSERT_EQ(bytes.find("searchXml"), std::string::npos);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  });
  EXPECT_EQ(status, 1);
  EXPECT_NE(log.find("Couldn't register Collection methods. Aborted.\n"), std::string::npos) << log;
}

// The web and Java crawler classes are optional: without one (or a record
// it needs) its natives stay unbound and the server starts. The database
// crawler's classes are not.
TEST(RegistrationFailureTest, MissingWebOrJavaCrawlerClassesLeaveTheirNativesUnbound) {
  const struct {
    const char* missing;
    int status;
    const char* line;
  } cases[] = {
      {"com/toveld/server/HttpCrawlerImpl.class", 0,
       "Can't find com.toveld.server.HttpCrawlerImpl; its natives are not bound"},
      {"com/toveld/server/JavaCrawlerImpl.class", 0,
       "Can't find com.toveld.server.JavaCrawlerImpl; its natives are not bound"},
      {"com/toveld/server/DatabaseCrawlerImpl.class", 1, "Can't find com.toveld.server.DatabaseCrawlerImpl. Aborted."},
      {"com/toveld/server/DatabaseCrawlerTestResults.class", 1,
       "Can't find com.toveld.server.DatabaseCrawlerTestResults. Aborted."},
  };
  for (const auto& c : cases) {
    std::string log;
    EXPECT_EQ(RunWithout(c.missing, log), c.status) << c.missing << "\n" << log;
    EXPECT_NE(log.find(std::string(c.line) + "\n"), std::string::npos) << c.missing << "\n" << log;
  }
  // With every class, nothing is left unbound.
  std::string log;
  EXPECT_EQ(RunWithout("", log), 0);
  EXPECT_EQ(log.find("not bound"), std::string::npos) << log;
}

// An extension class the jar lacks fails the extension set-up with its
// own line, the pending exception cleared, and every later set-up tries
// again; the server goes on.
TEST(RegistrationFailureTest, MissingExtensionClassesFailTheSetUpEachTime) {
  const struct {
    const char* missing;
    const char* line;
  } cases[] = {
      {"com/toveld/DocumentBase.class", "Can't initialize com.toveld.DocumentBase"},
      {"com/toveld/server/JavaCrawlerParameterInfo.class",
       "Can't initialize com.toveld.server.JavaCrawlerParameterInfo"},
  };
  for (const auto& c : cases) {
    std::string log;
    EXPECT_EQ(RunWithout(c.missing, log), 3) << c.missing;
    const std::string line = std::string(c.line) + "\n";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace Toveld
