/*
 * Turns argv into one line, finds the switch in it and cuts the account and password from what
 * follows. ScanCommandLine returns a pointer into the line it was given, and
 * ParseAccountAndPassword reads on from there, so the line must outlive both calls.
 */
#include "server/CommandLine.h"

#include <cstring>
#include <string_view>

#include "runtime/Text.h"

namespace Toveld {
namespace {

bool StartsWithNoCase(const char* text, std::string_view word) {
  // The length is bounded by the word and by the terminator, so a short text such as "Reg" gives a
  // short head that cannot match.
  const std::string_view head(text, strnlen(text, word.size()));
  return EqualsNoCase(head, word);
}

// Reads one token at `p` and leaves `p` at the character that ended it
// (the closing quote, a space or the end of the line).
std::string ReadToken(const char*& p) {
  // Only a quote at the very start opens a quoted token; a later one is an ordinary character, so
  // a"b is read as it stands.
  const char end = *p == '"' ? '"' : ' ';
  if (*p == '"') ++p;
  const char* start = p;
  while (*p != '\0' && *p != end) ++p;
  return std::string(start, p);
}

void SkipSpaces(const char*& p) {
  while (*p == ' ') ++p;
}

}  // namespace

const char* FindOneOf(const char* text, const char* separators) {
  // UTF-8 continuation bytes never equal an ASCII separator, so a byte-wise
  // walk is multibyte-safe.
  for (const char* p = text; *p != '\0'; ++p) {
    // strchr would also find the terminator of the separator list, but the loop condition has
    // already ruled out a null character.
    if (std::strchr(separators, *p) != nullptr) return p + 1;
  }
  return nullptr;
}

std::string ArgumentsOf(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    const bool quote = std::strchr(argv[i], ' ') != nullptr;
    if (quote) line += '"';
    line += argv[i];
    if (quote) line += '"';
  }
  return line;
}

CommandLineScan ScanCommandLine(const char* arguments) {
  // Each round resumes just after the last separator. For "--help" the first round tests "-help",
  // which matches nothing, and the second tests "help".
  for (const char* p = FindOneOf(arguments, "-/"); p != nullptr; p = FindOneOf(p, "-/")) {
    if (EqualsNoCase(std::string_view(p), "UnregServer")) return {CommandLineSwitch::kUnregServer, p};
    if (StartsWithNoCase(p, "RegServer")) return {CommandLineSwitch::kRegServer, p};
    if (StartsWithNoCase(p, "Service")) return {CommandLineSwitch::kService, p};
    // Cutting at the space lets "-help me" count as help, while "-helpful" does not.
    const std::string_view word(p, strcspn(p, " "));
    if (EqualsNoCase(word, "h") || EqualsNoCase(word, "help") || word == "?") return {CommandLineSwitch::kHelp, p};
  }
  return {};
}

std::string CommandLineUsage() {
  return "Usage: toveld [SWITCH]\n"
         "  (no switch)                      run the server until SIGINT or SIGTERM (IdleTimeout of "
         "conf/server.xml never ends it on Linux)\n"
         "  -RegServer [ACCOUNT [PASSWORD]]  register the server, to be run from a console (an ACCOUNT is only "
         "recorded)\n"
         "  -Service [ACCOUNT [PASSWORD]]    register the server and write a systemd unit that runs it as ACCOUNT\n"
         "  -UnregServer                     remove the registration and the installed service\n"
         "  -h, --help, -?                   print this help and exit\n"
         "A switch may begin with '/' instead of '-'; its letters may be of any case. A PASSWORD of \"-\" is read "
         "from standard input.\n";
}

AccountAndPassword ParseAccountAndPassword(const char* fromSwitch) {
  AccountAndPassword result;
  // Whatever is glued to the switch word is passed over. From the text Service bob "my pw" the
  // account is bob and the password is my pw.
  const char* p = std::strchr(fromSwitch, ' ');
  if (p == nullptr) return result;
  SkipSpaces(p);
  if (*p == '\0') return result;
  result.account = ReadToken(p);
  // Steps over the space or closing quote that ended the account. Left in place, that quote would
  // be taken for the opening quote of the password. At the end of the line the pointer must stay
  // put.
  if (*p != '\0') ++p;
  SkipSpaces(p);
  result.password = ReadToken(p);
  return result;
}

}  // namespace Toveld
