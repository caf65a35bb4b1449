// The command line: which switch a line holds, and the account and password
// after a registration switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/CommandLine.h"

namespace Toveld {
namespace {

TEST(CommandLineTest, SwitchTable) {
  struct Case {
    std::string line;
    CommandLineSwitch found;
    // Points into the scanned line just after the '-' or '/', and is empty here when no switch was
    // found.
    std::string at;  // the rest of the line from the switch word
  };
  // RegServer and Service match as prefixes in any case, so "-ServiceFoo" counts. UnregServer must
  // be the entire rest of the line. A separator inside a word starts a try too: "x-y/z -Service"
  // fails at "y/z" and at "z" before it finds Service. The first match wins, which is why "-h
  // -RegServer" asks for help and the reverse order registers.
  const Case cases[] = {
      {"-RegServer", CommandLineSwitch::kRegServer, "RegServer"},
      {"/regserver", CommandLineSwitch::kRegServer, "regserver"},
      {"-REGSERVER", CommandLineSwitch::kRegServer, "REGSERVER"},
      {"-RegServerX", CommandLineSwitch::kRegServer, "RegServerX"},
      {"-RegServer alice secret", CommandLineSwitch::kRegServer, "RegServer alice secret"},
      {"-ServiceFoo", CommandLineSwitch::kService, "ServiceFoo"},
      {"/Service \"a b\" pw", CommandLineSwitch::kService, "Service \"a b\" pw"},
      {"-UnregServer", CommandLineSwitch::kUnregServer, "UnregServer"},
      {"/unregserver", CommandLineSwitch::kUnregServer, "unregserver"},
      // Not the whole rest of the line: no unregistration; the scan goes on.
      {"-UnregServer x", CommandLineSwitch::kNone, ""},
      {"-UnregServer -RegServer", CommandLineSwitch::kRegServer, "RegServer"},
      {"-UnregServer /Service", CommandLineSwitch::kService, "Service"},
      {"", CommandLineSwitch::kNone, ""},
      {"-Reg", CommandLineSwitch::kNone, ""},
      {"-Servic", CommandLineSwitch::kNone, ""},
      {"RegServer", CommandLineSwitch::kNone, ""},
      {"--RegServer", CommandLineSwitch::kRegServer, "RegServer"},
      {"x-y/z -Service", CommandLineSwitch::kService, "Service"},
      // The help switches are whole words, in any case, after '-' or '/'.
      {"-h", CommandLineSwitch::kHelp, "h"},
      {"--help", CommandLineSwitch::kHelp, "help"},
      {"-?", CommandLineSwitch::kHelp, "?"},
      {"/H", CommandLineSwitch::kHelp, "H"},
      {"-h -RegServer", CommandLineSwitch::kHelp, "h -RegServer"},
      {"-RegServer -h", CommandLineSwitch::kRegServer, "RegServer -h"},
      {"-hx", CommandLineSwitch::kNone, ""},
      {"-helper", CommandLineSwitch::kNone, ""},
      {"-?x", CommandLineSwitch::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandLineScan scan = ScanCommandLine(c.line.c_str());
    EXPECT_EQ(scan.found, c.found);
    // `at` is null when nothing matched, and a std::string must not be built from a null pointer.
    EXPECT_EQ(scan.at != nullptr ? std::string(scan.at) : std::string(), c.at);
  }
}

// The program path is never scanned: on Linux every path holds '/', and a
// folder named like a switch must not register anything.
TEST(CommandLineTest, ProgramPathMatchesNothing) {
  // Holds both a '/' before "Service" and a whole "-RegServer", so scanning it would find a
  // switch.
  char program[] = "/home/a/Service-tools/-RegServer/bin/toveld";
  char quoted[] = "DOMAIN\\a b";
  char plain[] = "-Service";
  char password[] = "pw";

  char* alone[] = {program, nullptr};
  EXPECT_EQ(ArgumentsOf(1, alone), "");
  EXPECT_EQ(ScanCommandLine(ArgumentsOf(1, alone).c_str()).found, CommandLineSwitch::kNone);

  char* withSwitch[] = {program, plain, quoted, password, nullptr};
  const std::string line = ArgumentsOf(4, withSwitch);
  // The account holds a space, so it is put in quotes. Without them the parser below would split
  // it into "DOMAIN\a" and "b".
  EXPECT_EQ(line, "-Service \"DOMAIN\\a b\" pw");
  const CommandLineScan scan = ScanCommandLine(line.c_str());
  ASSERT_EQ(scan.found, CommandLineSwitch::kService);
  const AccountAndPassword parsed = ParseAccountAndPassword(scan.at);
  EXPECT_EQ(parsed.account, "DOMAIN\\a b");
  EXPECT_EQ(parsed.password, "pw");
}

// In "ab-c/d" the '-' is at index 2 and the '/' at 4, so the results are 3 and 5. Each result is
// the start of the next search, and null ends the scan.
TEST(CommandLineTest, FindOneOfReturnsThePositionAfterTheSeparator) {
  const char text[] = "ab-c/d";
  EXPECT_EQ(FindOneOf(text, "-/"), text + 3);
  EXPECT_EQ(FindOneOf(text + 3, "-/"), text + 5);
  EXPECT_EQ(FindOneOf(text + 5, "-/"), nullptr);
  // A multibyte character's bytes never match an ASCII separator.
  EXPECT_EQ(FindOneOf("\xc3\xa9\xe2\x80\x93x", "-/"), nullptr);
}

TEST(CommandLineTest, AccountAndPasswordTable) {
  struct Case {
    std::string fromSwitch;
    // No account at all differs from an empty one: "RegServer" alone gives nullopt, while a pair
    // of empty quotes gives an empty string.
    std::optional<std::string> account;
    std::string password;
  };
  // The first word is the switch itself and is passed over. A closing quote ends the account even
  // without a space, so "a b" followed directly by pw gives both parts. A quote that is not closed
  // runs to the end of the line and leaves no password. Words after the password are dropped.
  const Case cases[] = {
      {"RegServer", std::nullopt, ""},
      {"RegServer   ", std::nullopt, ""},
      {"RegServer alice", "alice", ""},
      {"RegServer alice ", "alice", ""},
      {"RegServer   alice   secret", "alice", "secret"},
      {"RegServer alice secret ignored", "alice", "secret"},
      {"Service \"DOMAIN\\a b\" \"p w\"", "DOMAIN\\a b", "p w"},
      {"Service \"a b\"pw", "a b", "pw"},
      {"Service \"never closed pw", "never closed pw", ""},
      {"Service alice \"p w", "alice", "p w"},
      {"Service \"\" pw", "", "pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromSwitch);
    const AccountAndPassword parsed = ParseAccountAndPassword(c.fromSwitch.c_str());
    EXPECT_EQ(parsed.account, c.account);
    EXPECT_EQ(parsed.password, c.password);
  }
}

}  // namespace
}  // namespace Toveld
