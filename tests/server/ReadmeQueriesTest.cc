// README.md's Clients and Queries sections, run as a reader runs them: the
// Java programs they show are saved under their class names, and every
// command of their "console" blocks is run from a folder whose run/ holds
// what the examples use of the installed tree (lib/, the examples' jar and
// pages), against a server with the Java front, and must
// print what the guide says it prints. So the guide cannot drift from the
// program.
//
// A console block holds "$ COMMAND" lines, each followed by the lines it
// prints. An expected line "..." stands for any number of lines, and
// "..." inside a line for any text (the paths of the reader's clone). The
// guide's port 2001 becomes the test server's registry port. Commands run
// one by one with bash; a shell function that an earlier command defines
// ("NAME() { ...; }") is defined for the later ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/Format.h"
#include "runtime/XdrStream.h"
#include "search/CollectionSearch.h"
#include "search/records/SearchLimits.h"
#include "tests/server/JavaServerProcess.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

namespace fs = std::filesystem;

const fs::path kBuild = fs::path(TOVELD_PROGRAM).parent_path().parent_path();
const fs::path kSource = TOVELD_SOURCE_DIR;

struct Example {
  std::string command;
  std::vector<std::string> expected;
};

struct Guide {
  std::vector<std::string> javaPrograms;  // the source of each program
  std::vector<Example> examples;          // in reading order
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The blocks of the sections whose headings (## NAME) are named.
Guide ReadGuide(const std::string& readme, const std::vector<std::string>& sections) {
  Guide guide;
  bool inSection = false;
  std::string fence;  // the info string of the open block; empty outside one
  std::string java;
  const std::vector<std::string> lines = Lines(readme);
  for (const std::string& line : lines) {
    if (fence.empty() && line.rfind("## ", 0) == 0) {
      inSection = std::find(sections.begin(), sections.end(), line.substr(3)) != sections.end();
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      if (fence.empty()) {
        fence = line.size() > 3 ? line.substr(3) : "text";
      } else {
        if (inSection && fence == "java" && java.find("public class ") != std::string::npos) {
          guide.javaPrograms.push_back(java);
        }
        fence.clear();
        java.clear();
      }
      continue;
    }
    if (!inSection) continue;
    if (fence == "java") java += line + "\n";
    if (fence != "console") continue;
    if (line.rfind("$ ", 0) == 0) {
      guide.examples.push_back({line.substr(2), {}});
    } else if (!guide.examples.empty()) {
      guide.examples.back().expected.push_back(line);
    }
  }
  return guide;
}

// Whether `actual` is `pattern`, "..." in it standing for any text.
bool LineMatches(const std::string& pattern, const std::string& actual) {
  std::vector<std::string> pieces;
  for (size_t from = 0;;) {
    const size_t dots = pattern.find("...", from);
    pieces.push_back(pattern.substr(from, dots == std::string::npos ? std::string::npos : dots - from));
    if (dots == std::string::npos) break;
    from = dots + 3;
  }
  if (pieces.size() == 1) return pattern == actual;
  if (actual.rfind(pieces.front(), 0) != 0) return false;
  size_t at = pieces.front().size();
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = actual.find(pieces[i], at);
    if (at == std::string::npos) return false;
    at += pieces[i].size();
  }
  const std::string& last = pieces.back();
  return actual.size() >= at + last.size() && actual.compare(actual.size() - last.size(), last.size(), last) == 0;
}

// Whether the lines from `a` on are those of the pattern from `e` on, a
// pattern line "..." standing for any number of lines.
bool LinesMatch(const std::vector<std::string>& expected, size_t e, const std::vector<std::string>& actual,
                size_t a) {
  if (e == expected.size()) return a == actual.size();
  if (expected[e] == "...") {
    for (size_t skip = a; skip <= actual.size(); ++skip) {
      if (LinesMatch(expected, e + 1, actual, skip)) return true;
    }
    return false;
  }
  return a < actual.size() && LineMatches(expected[e], actual[a]) && LinesMatch(expected, e + 1, actual, a + 1);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string ClassName(const std::string& java) {
  std::smatch match;
  std::regex_search(java, match, std::regex("public class (\\w+)"));
  return match[1];
}

TEST(ReadmeQueriesTest, EveryExampleOfTheClientsAndQueriesSectionsPrintsWhatTheGuideSays) {
  const Guide guide = ReadGuide(ReadWholeFile((kSource / "README.md").string()), {"Clients", "Queries"});
  // The guide's own first program makes the collection the queries search;
  // the examples before it leave that collection alone.
  ASSERT_GE(guide.examples.size(), 30u);
  const auto quickStart = std::find_if(guide.examples.begin(), guide.examples.end(), [](const Example& e) {
    return e.command.find("QuickStart.java") != std::string::npos;
  });
  ASSERT_NE(quickStart, guide.examples.end());
  for (auto e = guide.examples.begin(); e != quickStart; ++e) {
    ASSERT_EQ(e->command.find(" Example "), std::string::npos) << "before QuickStart: " << e->command;
  }
  // The rules the guide states with an example keep their example: `=` on
  // an untokenized and a tokenized attribute, near beside a quoted text,
  // the bound of a search's words (by its wildcards and by its own text)
  // and of its operands, queries with no word to search, a comparison that
  // passes over a page without the value, a word in capitals outside ASCII,
  // a passage that holds the page's own "<" and quotes, escaped, and the
  // same passage in the XML, escaped once more; the 15 words a
  // plain-language and an any-word query search against an or of 40, two
  // values of one dimension selected, the reserved attributes' types and
  // which of them sort, a sort by one that does not, the results XML as the
  // server writes it, related words marked under feedback, a title's
  // control character percent-encoded, and a relative folder refused before
  // anything is made.
  for (const char* shown :
       {"'@section = lib'", "'@keywords = web'", "'data near/3 \"compression\"'", "<wildcard>s*\"",
        "seq -f 'w%g' 1001)\"", "$(seq 1000))data\"", "-count 0 ''", "'the of and'", "-count 0 '*'",
        "'@year != 1997'", "Example ZÜRICH", "-passages 1 charset", "-xml -count 1 charset",
        "search Words -count 0 \"$(seq -f 'word%g' 40)\"", "search Words -type 2 -count 0",
        "search Words -type 1 -count 0", "\"section|n:$(netid):$(libsid)\"", "Attributes.java 127.0.0.1 2001 Example",
        "-sort __modified", "-xml -count 1 compression | sed", "-passages 1 -count 1 internet", "Names bell",
        "crawl Docs docs word"}) {
    EXPECT_TRUE(std::any_of(guide.examples.begin(), guide.examples.end(),
                            [&](const Example& e) { return e.command.find(shown) != std::string::npos; }))
        << "the guide lost its example " << shown;
  }

  JavaServerProcess server;
  const int registryPort = FreeLoopbackPort();
  server.WriteServerXml(Format("<ToveldServer><JavaInterfaces><RMIMachineName>127.0.0.1</RMIMachineName>"
                               "<RMIRegistryPort>%d</RMIRegistryPort><CodeBasePort>%d</CodeBasePort>"
                               "</JavaInterfaces></ToveldServer>",
                               registryPort, FreeLoopbackPort()));
  server.PlaceParsers();
  server.Start();
  ASSERT_TRUE(server.WaitForLogLine("Started Java VM")) << ReadWholeFile(server.root().Child("logs/Toveld.log"));

  // The reader's folder: the installed tree's jars, and a copy of the
  // pages the examples index (a folder of its own, as the crawler wants).
  TempFolder reader;
  const fs::path run = fs::path(reader.path()) / "run";
  fs::create_directories(run / "examples");
  fs::create_directory_symlink(kBuild / "lib", run / "lib");
  fs::create_symlink(kBuild / "examples" / "ToveldExamples.jar", run / "examples" / "ToveldExamples.jar");
  fs::copy(kSource / "java" / "examples" / "docs", run / "examples" / "docs");
  for (const std::string& java : guide.javaPrograms) {
    WriteWholeFile(reader.Child(ClassName(java) + ".java"), java);
  }

  const std::string shell = "cd '" + reader.path() + "' && export LC_ALL=C.UTF-8 PATH='" +
                            fs::path(TOVELD_JAVA).parent_path().string() + "':\"$PATH\"\n";
  std::string functions;
  const std::regex guidePort(" 127\\.0\\.0\\.1 2001\\b");
  const std::string testPort = " 127.0.0.1 " + std::to_string(registryPort);
  for (const Example& example : guide.examples) {
    const std::string command = std::regex_replace(example.command, guidePort, testPort);
    int exitCode = -1;
    const std::string output = RunForOutput({"/bin/bash", "-c", shell + functions + command + " 2>&1"}, exitCode);
    EXPECT_TRUE(LinesMatch(example.expected, 0, Lines(output), 0))
        << "$ " << example.command << "\nexpected:\n" << Joined(example.expected) << "printed:\n" << output;
    if (std::regex_search(command, std::regex("^\\w+\\(\\) \\{"))) functions += command + "\n";
  }
  EXPECT_EQ(server.Stop(), 0);
}

// The figures of the guide's rules on counts and query words are the
// search's own (its examples show the bound's message and the 15 words'
// effect, not where the count stops being exact nor the figure 15): a
// bound changed without the guide fails here.
TEST(ReadmeQueriesTest, TheCountRuleAndTheWordBoundNameTheSearchsFigures) {
  // The guide's prose with every run of white space as one blank.
  const std::string readme =
      std::regex_replace(ReadWholeFile((kSource / "README.md").string()), std::regex("\\s+"), " ");
  for (const std::string& figure :
       {Format("`start` + `count` + %d (at least %d)", static_cast<int>(kHeapReserve), static_cast<int>(kMinHeapSize)),
        Format("A search takes at most %d query words", kMaxQueryWords),
        Format("searches only its %d heaviest words", static_cast<int>(CollectionSearch::kMaxSearchedWords))}) {
    EXPECT_NE(readme.find(figure), std::string::npos) << "the guide does not say: " << figure;
  }
}

// The remote protocol's bound on a text, and what it leaves of the
// guide's text of emoji (6 bytes each as the protocol writes them), are
// the stream's own.
TEST(ReadmeQueriesTest, TheRemoteProtocolsTextBoundIsTheStreamsOwn) {
  const std::string readme =
      std::regex_replace(ReadWholeFile((kSource / "README.md").string()), std::regex("\\s+"), " ");
  const size_t bound = Util::iXDR_Stream::kMaxStringBytes;
  for (const std::string& figure :
       {Format("of at most %d,%03d bytes of UTF-8", static_cast<int>(bound / 1000), static_cast<int>(bound % 1000)),
        Format("a description of 1,000 emoji comes back as its first %d", static_cast<int>(bound / 6))}) {
    EXPECT_NE(readme.find(figure), std::string::npos) << "the guide does not say: " << figure;
  }
}

}  // namespace
}  // namespace Toveld
