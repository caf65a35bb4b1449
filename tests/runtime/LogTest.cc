#include "runtime/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/ServerDirectories.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the time prefix "HH:MM:SS.mmm:" at the start of `line`; 0
// when there is none.
size_t PrefixLength(const std::string& line) {
  if (line.size() < 13) return 0;
  for (size_t i : {0, 1, 3, 4, 6, 7, 9, 10, 11}) {
    if (!IsDigit(line[i])) return 0;
  }
  if (line[2] != ':' || line[5] != ':' || line[8] != '.' || line[12] != ':') return 0;
  return 13;
}

// Splits the log into lines and checks each has the time prefix; returns
// the texts after the prefix.
std::vector<std::string> LineTexts(const std::string& log) {
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = log.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "unterminated last line";
    if (end == std::string::npos) break;
    const std::string line = log.substr(start, end - start);
    const size_t prefix = PrefixLength(line);
    EXPECT_NE(prefix, 0u) << line;
    texts.push_back(line.substr(prefix));
    start = end + 1;
  }
  return texts;
}

timespec LocalTime(int hour, int minute, int second, long millis) {
  struct tm t {};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return timespec{mktime(&t), millis * 1000000 + 999};
}

// Three digits of milliseconds: lines read in the order they were written
// (".043" before ".430"), and a reader that takes the digits as a decimal
// number, as it took the unpadded ones, reads the same value.
TEST(GeneralLogTest, PrefixShowsClockTimeAndThreeDigitsOfMilliseconds) {
  struct Case {
    timespec when;
    const char* prefix;
    long millis;
  } cases[] = {
      {LocalTime(9, 5, 7, 42), "09:05:07.042:", 42},
      {LocalTime(23, 59, 59, 999), "23:59:59.999:", 999},
      {LocalTime(0, 0, 0, 0), "00:00:00.000:", 0},
      {LocalTime(12, 30, 1, 7), "12:30:01.007:", 7},
      {LocalTime(12, 30, 1, 430), "12:30:01.430:", 430},
  };
  for (const Case& c : cases) {
    const std::string prefix = GeneralLogPrefix(c.when);
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_EQ(std::strtol(prefix.c_str() + 9, nullptr, 10), c.millis) << prefix;
  }
  EXPECT_LT(GeneralLogPrefix(LocalTime(12, 30, 1, 43)), GeneralLogPrefix(LocalTime(12, 30, 1, 430)));
}

TEST(GeneralLogTest, FirstLineCreatesTheFileLaterLinesAppend) {
  ScopedServerTree server;
  WriteWholeFile(server.GeneralLogPath(), "older line\n");
  OutputToGeneralLog("Server %s started on %ls", "Toveld", u"h\u00f4te");
  OutputToGeneralLog("second");
  // Reopening (as a new process would) appends too.
  ResetGeneralLogForTesting();
  OutputToGeneralLog("third");
  const std::string log = server.GeneralLogText();
  ASSERT_EQ(log.rfind("older line\n", 0), 0u);
  EXPECT_EQ(LineTexts(log.substr(11)),
            (std::vector<std::string>{"Server Toveld started on h\xC3\xB4te", "second", "third"}));
}

// Control characters, bytes of names that are not UTF-8 and stray bytes
// of 8-bit texts are percent-encoded in every log line; the format's own
// text keeps its characters but for its control characters, and the line
// ends that formats carry at their end are dropped.
TEST(GeneralLogTest, ArgumentsCannotBreakALineAndTheLogStaysUtf8) {
  const struct {
    FormatArg arg;
    std::string text;
  } cases[] = {
      {FormatArg(u"a\nNew Document: forged"), "a%0ANew Document: forged"},
      {FormatArg(u"tab\there\r\x7F"), "tab%09here%0D%7F"},
      {FormatArg(u"/tree/caf\xDCE9.txt"), "/tree/caf%E9.txt"},
      {FormatArg(u"caf\u00E9 \U0001F600 50%"), "caf\xC3\xA9 \xF0\x9F\x98\x80 50%"},
      {FormatArg("http://h/a\r\nb"), "http://h/a%0D%0Ab"},
      {FormatArg("http://h/caf\xE9 caf\xC3\xA9"), "http://h/caf%E9 caf\xC3\xA9"},
      {FormatArg("plain"), "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatLogLine("<%s>", FormatArgs(&c.arg, 1)), "<" + c.text + ">");
  }
  EXPECT_EQ(FormatLogLine("100%% a\tb", FormatArgs()), "100% a%09b");
  const FormatArg error[] = {FormatArg(0x80004005u), FormatArg(u"[unixODBC]\tno\ndriver")};
  EXPECT_EQ(FormatLogLine("Error number: %x\t%ls\n", FormatArgs(error)),
            "Error number: 80004005%09[unixODBC]%09no%0Adriver");
  EXPECT_EQ(FormatLogLine("%ls opened\r\n", FormatArgs(&error[1], 1)), "[unixODBC]%09no%0Adriver opened");

  ScopedServerTree server;
  OutputToGeneralLog("Skipping %ls.  Reason %s", u"/t/x\n12:00:00.1:forged", "r\n");
  EXPECT_EQ(LineTexts(server.GeneralLogText()),
            std::vector<std::string>{"Skipping /t/x%0A12:00:00.1:forged.  Reason r%0A"});
}

TEST(GeneralLogTest, MissingFileIsCreated) {
  ScopedServerTree server;
  OutputToGeneralLog("only");
  EXPECT_EQ(LineTexts(server.GeneralLogText()), std::vector<std::string>{"only"});
}

// A line holds its whole text up to the bound; beyond it, the text is cut
// neither inside a character nor inside an escape, and says so.
TEST(LogTextTest, ALongLineIsCutOnlyWhereItSaysSo) {
  const size_t bound = kMaxLogTextBytes;
  const std::string mark = " [the line is cut here: it has ";
  const struct {
    std::string text;
    size_t kept;
  } cases[] = {
      {std::string(bound, 'x'), bound},
      {std::string(bound + 1, 'x'), bound},
      {std::string(bound - 1, 'x') + "%E9%E9", bound - 1},
      {std::string(bound - 2, 'x') + "%E9%E9", bound - 2},
      {std::string(bound - 3, 'x') + "%E9%E9", bound},
      {std::string(bound - 1, 'x') + "\xE2\x82\xAC", bound - 1},
      {std::string(bound - 2, 'x') + "\xE2\x82\xAC", bound - 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(bound - 4));
    std::string text = c.text;
    BoundLogText(text);
    if (c.text.size() <= bound) {
      EXPECT_EQ(text, c.text);
      continue;
    }
    EXPECT_EQ(text, c.text.substr(0, c.kept) + mark + std::to_string(c.text.size()) + " bytes]");
  }
}

// The general log writes a line of a long path of escaped bytes whole.
TEST(GeneralLogTest, ALongLineIsWrittenWholeOrSaysWhereItIsCut) {
  ScopedServerTree server;
  const WString path = u"/t/" + WString(3000, u'\xDCE9') + u".txt";
  OutputToGeneralLog("Warning.  Could not stat: %ls", path);
  OutputToGeneralLog("%s", std::string(kMaxLogTextBytes + 10, 'y'));
  const auto texts = LineTexts(server.GeneralLogText());
  ASSERT_EQ(texts.size(), 2u);
  std::string escaped;
  for (int i = 0; i < 3000; ++i) escaped += "%E9";
  EXPECT_EQ(texts[0], "Warning.  Could not stat: /t/" + escaped + ".txt");
  EXPECT_EQ(texts[1], std::string(kMaxLogTextBytes, 'y') + " [the line is cut here: it has " +
                          std::to_string(kMaxLogTextBytes + 10) + " bytes]");
}

TEST(GeneralLogTest, UnopenableLogDropsTheLineAndTheNextOneTriesAgain) {
  ScopedServerTree server;
  const std::string logs = server.BinDir() + "later/";
  ServerDirectories::Instance().ResetForTesting(logs + "Toveld");
  OutputToGeneralLog("lost");
  std::filesystem::create_directory(logs);
  OutputToGeneralLog("kept");
  EXPECT_EQ(LineTexts(ReadWholeFile(logs + "Toveld.log")), std::vector<std::string>{"kept"});
}

TEST(GeneralLogTest, LinesOfThreadsNeverInterleave) {
  ScopedServerTree server;
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) OutputToGeneralLog("thread %d line %d %s", t, i, std::string(100, 'a' + t));
    });
  }
  for (auto& t : threads) t.join();
  const auto texts = LineTexts(server.GeneralLogText());
  ASSERT_EQ(texts.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const auto& text : texts) {
    const int t = text.size() > 7 ? text[7] - '0' : -1;
    ASSERT_TRUE(t >= 0 && t < kThreads) << text;
    EXPECT_EQ(text, Format("thread %d line %d %s", t, next[t]++, std::string(100, 'a' + t)));
  }
}

// Objects destroyed at exit after the log was closed may still log: their
// lines are dropped, and nothing crashes.
void LogLateAtExit() { OutputToGeneralLog("late line"); }

TEST(GeneralLogTest, LinesAfterTheExitCloseAreDropped) {
  ScopedServerTree server;
  EXPECT_EXIT(
      {
        ResetGeneralLogForTesting();
        std::atexit(LogLateAtExit);        // runs after the log's own exit handler
        OutputToGeneralLog("early line");  // opens the log, registers its close
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(LineTexts(server.GeneralLogText()), std::vector<std::string>{"early line"});
}

// A sink that records formatted lines.
class RecordingSink : public LogSink {
 public:
  void LogV(int level, std::string_view format, FormatArgs args) override {
    lines.push_back(std::to_string(level) + " " + FormatV(format, args));
  }
  std::vector<std::string> lines;
};

TEST(LogSinkTest, ThreadWithoutSinkWritesNothingAnywhere) {
  ScopedServerTree server;
  RecordingSink sink;
  LogSinkScope scope(&sink);  // this thread's sink does not reach others
  std::thread([] {
    EXPECT_EQ(GetThreadLogSink(), nullptr);
    OutputToLog(1, "dropped %d", 1);
  }).join();
  EXPECT_TRUE(sink.lines.empty());
  EXPECT_FALSE(std::filesystem::exists(server.GeneralLogPath()));
}

TEST(LogSinkTest, ScopesNestAndRestore) {
  RecordingSink outer, inner;
  EXPECT_EQ(GetThreadLogSink(), nullptr);
  {
    LogSinkScope a(&outer);
    OutputToLog(2, "to outer %ls", u"x");
    {
      LogSinkScope b(&inner);
      OutputToLog(1, "to inner");
      {
        LogSinkScope none(nullptr);
        OutputToLog(1, "to nobody");
      }
      EXPECT_EQ(GetThreadLogSink(), &inner);
    }
    EXPECT_EQ(GetThreadLogSink(), &outer);
    OutputToLog(3, "outer again");
  }
  EXPECT_EQ(GetThreadLogSink(), nullptr);
  SetThreadLogSink(&inner);
  OutputToLog(1, "set directly");
  SetThreadLogSink(nullptr);
  EXPECT_EQ(outer.lines, (std::vector<std::string>{"2 to outer x", "3 outer again"}));
  EXPECT_EQ(inner.lines, (std::vector<std::string>{"1 to inner", "1 set directly"}));
}

void TracedOperationThatThrows() {
  MethodTrace trace(u"IndexManager::Optimize");
  OutputToLog(3, "working");
  throw std::runtime_error("failed");
}

TEST(LogSinkTest, TracedOperationLogsLeavingAlsoWhenItThrows) {
  RecordingSink sink;
  LogSinkScope scope(&sink);
  EXPECT_THROW(TracedOperationThatThrows(), std::runtime_error);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"3 Entering IndexManager::Optimize", "3 working",
                                                  "3 Leaving IndexManager::Optimize"}));
}

}  // namespace
}  // namespace Toveld
