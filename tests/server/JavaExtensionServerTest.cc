// The Java extensions of a running server program, in a child process:
// a Java crawler from crawlers.xml driven by a Java client over RMI, and
// the server's stop while such a crawl runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/Format.h"
#include "tests/server/JavaServerProcess.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

const std::string kBuild = std::filesystem::path(TOVELD_PROGRAM).parent_path().parent_path().string();

constexpr int kCountingType = 150;

// A server with the Java interfaces on free ports and the test crawlers'
// jar declared in crawlers.xml.
class JavaExtensionServerTest : public ::testing::Test {
 protected:
  JavaExtensionServerTest() : registryPort_(FreeLoopbackPort()) {
    server_.WriteServerXml(Format("<ToveldServer><JavaInterfaces><RMIMachineName>127.0.0.1</RMIMachineName>"
                                  "<RMIRegistryPort>%d</RMIRegistryPort><CodeBasePort>%d</CodeBasePort>"
                                  "</JavaInterfaces></ToveldServer>",
                                  registryPort_, FreeLoopbackPort()));
    std::filesystem::create_directories(server_.root().Child("crawlers"));
    std::filesystem::copy_file(kBuild + "/java/TestCrawlers.jar", server_.root().Child("crawlers/TestCrawlers.jar"));
    WriteWholeFile(server_.root().Child("conf/crawlers.xml"),
                   Format("<Crawlers><Crawler TypeID=\"%d\" Name=\"Counting\" Type=\"Java\">"
                          "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.CountingCrawler\"/>"
                          "</Crawler></Crawlers>",
                          kCountingType));
  }

  void StartServer() {
    server_.Start();
    ASSERT_TRUE(server_.WaitForLogLine("Started Java VM")) << ReadWholeFile(server_.root().Child("logs/Toveld.log"));
  }

  // The probe's output for `arguments` after the host and port.
  std::string Probe(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {TOVELD_JAVA,
                                     "-cp",
                                     kBuild + "/lib/ToveldServer.jar:" + kBuild + "/java/TestClients.jar",
                                     "com.toveld.test.ExtensionProbe",
                                     "127.0.0.1",
                                     std::to_string(registryPort_)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int exitCode = -1;
    std::string output = RunForOutput(argv, exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    return output;
  }

  bool LogHas(const std::string& line) const {
    const std::vector<std::string> lines = server_.LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  JavaServerProcess server_;
  const int registryPort_;
};

// A Java crawl that is still inside its crawl when the server is told to
// stop: the stop asks it to end (continueCrawl answers false while its
// natives still serve it), waits for it, and flushes the collection, so
// that its documents and statistics are there after a restart.
TEST_F(JavaExtensionServerTest, AJavaCrawlRunningAtTheStopEndsAndKeepsItsDocuments) {
  StartServer();
  EXPECT_EQ(Probe({"crawl", "Mid", std::to_string(kCountingType), "20"}), "crawling 20\n");
  EXPECT_EQ(server_.Stop(), 0);
  EXPECT_TRUE(LogHas("CountingCrawler java ended its crawl"));
  EXPECT_TRUE(std::filesystem::exists(server_.root().Child("collections/Mid/java.stats")));

  std::filesystem::remove(server_.root().Child("logs/Toveld.log"));
  StartServer();
  EXPECT_EQ(Probe({"count", "Mid"}), "documents 20\nnew 20 processed 20\n");
  EXPECT_EQ(server_.Stop(), 0);
}

}  // namespace
}  // namespace Toveld
