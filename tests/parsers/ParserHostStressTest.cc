#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

class ParserHostStress : public ParserHostFixture {
 protected:
  CountingPlugin plugin_;
};

// Parses run while another thread reloads parsers.xml again and again:
// every parse ends with its document or none, and every load of the library
// is released once, after the parses that ran in it.
TEST_F(ParserHostStress, ReloadWhileParsing) {
  LinkPlugin("libCounting.so", COUNTING_PARSER_PATH);
  LoadParsersXml(R"(
    <MimeMap MimeType="text/a" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>
    <MimeMap MimeType="text/b" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>)");
  constexpr int kThreads = 8;
  constexpr int kParses = 40;
  std::atomic<int> running{kThreads};
  std::atomic<int> documents{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kParses; ++i) {
        const std::string text = TextAndRelease(parser().ParseBuffer(0, t % 2 ? u"text/a" : u"text/b", "abc", 3, 0));
        if (text == "abc") {
          ++documents;
        } else if (text != "(none)") {
          ++wrong;
        }
      }
      --running;
    });
  }
  int reloads = 0;
  while (running > 0 || reloads < 3) {
    parser().LoadParsers();
    ++reloads;
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(documents, 0);

  parser().ResetForTesting();
  CountingParserCounts& counts = plugin_.counts();
  EXPECT_EQ(counts.liveParsers, 0);
  EXPECT_EQ(counts.toveldInitialize, counts.initialize);
  EXPECT_EQ(counts.unload, counts.initialize);
}

}  // namespace
}  // namespace Toveld
