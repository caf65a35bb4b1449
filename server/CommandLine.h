// CommandLine: reading the server's command line.
//
// The switches follow '-' or '/': "UnregServer" (the whole rest of the
// line), "RegServer" and "Service" (prefixes, so "-RegServerX" registers;
// each may be followed by an account and a password), and the help
// switches "h", "help" and "?" (whole words: "-h", "--help", "-?"). Letters
// compare without regard to ASCII case. Only the arguments are scanned,
// never the program path, whose '/' separators would otherwise start a
// switch.
#pragma once

#include <optional>
#include <string>

namespace Toveld {

// The position just after the first character of `text` that is one of
// `separators`; null when there is none.
const char* FindOneOf(const char* text, const char* separators);

// The arguments after the program path (argv[1] on) as one line, separated
// by single spaces; an argument holding a space is put in double quotes so
// that it reads back as one token.
std::string ArgumentsOf(int argc, char** argv);

enum class CommandLineSwitch { kNone, kUnregServer, kRegServer, kService, kHelp };

struct CommandLineScan {
  CommandLineSwitch found = CommandLineSwitch::kNone;
  const char* at = nullptr;  // the switch word (for kRegServer and kService)
};

// Scans the argument line for the first switch, testing at each '-' or '/'
// in turn: the unregistration switch, then the two registration switches,
// then the help switches; anything else lets the scan go on.
CommandLineScan ScanCommandLine(const char* arguments);

// What the help switches print: the command line's forms, one switch a
// line.
std::string CommandLineUsage();

struct AccountAndPassword {
  std::optional<std::string> account;  // none: no account given
  std::string password;                // "" when the account has none
};

// The account and password after a registration switch word. Tokens are
// separated by spaces; a token starting with '"' runs to the next '"' (or
// the end of the line) without the quotes; anything after the password is
// ignored.
AccountAndPassword ParseAccountAndPassword(const char* fromSwitch);

}  // namespace Toveld
