// The Java extensions of a running server program, in a child process:
// Java crawlers from crawlers.xml and Java search filters from filters.xml
// used by a Java client over RMI, the server's stop while such a crawl
// runs, and extensions that cannot work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/Format.h"
#include "tests/server/JavaServerProcess.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

const std::string kExtensionBuild = std::filesystem::path(TOVELD_PROGRAM).parent_path().parent_path().string();

constexpr int kCountingType = 150;

// A server with the Java interfaces on free ports; crawlers.xml declares the
// test crawler (150), a class the jar lacks (151) and a damaged jar (152);
// filters.xml the test filter (7), a class the jar lacks (8), a damaged jar
// (9) and a class that is no search filter (10).
class JavaExtensionServerTest : public ::testing::Test {
 protected:
  JavaExtensionServerTest() : registryPort_(FreeLoopbackPort()), codeBasePort_(FreeLoopbackPort()) {
    WriteServerXml("");
    std::filesystem::create_directories(server_.root().Child("crawlers"));
    std::filesystem::copy_file(kExtensionBuild + "/java/TestCrawlers.jar", server_.root().Child("crawlers/TestCrawlers.jar"));
    WriteWholeFile(server_.root().Child("crawlers/Damaged.jar"), "not a zip archive");
    WriteWholeFile(server_.root().Child("conf/crawlers.xml"),
                   Format("<Crawlers><Crawler TypeID=\"%d\" Name=\"Counting\" Type=\"Java\">"
                          "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.CountingCrawler\"/>"
                          "</Crawler><Crawler TypeID=\"151\" Name=\"Missing\" Type=\"Java\">"
                          "<Location Jar=\"TestCrawlers.jar\" Class=\"com.toveld.test.Missing\"/></Crawler>"
                          "<Crawler TypeID=\"152\" Name=\"Damaged\" Type=\"Java\">"
                          "<Location Jar=\"Damaged.jar\" Class=\"com.toveld.test.CountingCrawler\"/></Crawler>"
                          "</Crawlers>",
                          kCountingType));
    std::filesystem::create_directories(server_.root().Child("filters"));
    std::filesystem::copy_file(kExtensionBuild + "/java/TestFilters.jar", server_.root().Child("filters/test.jar"));
    WriteWholeFile(server_.root().Child("filters/Damaged.jar"), "not a zip archive");
    WriteWholeFile(server_.root().Child("conf/filters.xml"),
                   "<Filters><Filter FilterID=\"7\" Name=\"Modulo\">"
                   "<Location Jar=\"test.jar\" Class=\"com.toveld.test.ModuloFilter\"/></Filter>"
                   "<Filter FilterID=\"8\" Name=\"Missing\">"
                   "<Location Jar=\"test.jar\" Class=\"com.toveld.test.Missing\"/></Filter>"
                   "<Filter FilterID=\"9\" Name=\"Damaged\">"
                   "<Location Jar=\"Damaged.jar\" Class=\"com.toveld.test.ModuloFilter\"/></Filter>"
                   "<Filter FilterID=\"10\" Name=\"Unfit\">"
                   "<Location Jar=\"test.jar\" Class=\"com.toveld.test.NotAFilter\"/></Filter></Filters>");
  }

  // server.xml with the fixture's ports and `inside` in JavaInterfaces.
  void WriteServerXml(const std::string& inside) {
    server_.WriteServerXml(Format("<ToveldServer><JavaInterfaces><RMIMachineName>127.0.0.1</RMIMachineName>"
                                  "<RMIRegistryPort>%d</RMIRegistryPort><CodeBasePort>%d</CodeBasePort>%s"
                                  "</JavaInterfaces></ToveldServer>",
                                  registryPort_, codeBasePort_, inside));
  }

  void StartServer() {
    server_.Start();
    ASSERT_TRUE(server_.WaitForLogLine("Started Java VM")) << ReadWholeFile(server_.root().Child("logs/Toveld.log"));
  }

  // The probe's output for `arguments` after the host and port.
  std::string Probe(const std::vector<std::string>& arguments) const {
    int exitCode = -1;
    std::string output = RunJavaClient(kExtensionBuild + "/java/TestClients.jar", "com.toveld.test.ExtensionProbe",
                                       registryPort_, arguments, exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    return output;
  }

  // The general log's lines that begin with `prefix`.
  std::vector<std::string> LogLinesBeginningWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : server_.LogLines()) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }

  bool LogHas(const std::string& line) const {
    const std::vector<std::string> lines = server_.LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  JavaServerProcess server_;
  const int registryPort_;
  const int codeBasePort_;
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

// Extensions that cannot work say why, in the general log and to the
// client: a crawler type whose class or jar cannot be used is not offered
// (and cannot be made), a crawl whose crawl() throws is logged with the
// exception, and a search through a filter that cannot be made fails with
// the filter host's error instead of finding nothing.
TEST_F(JavaExtensionServerTest, ExtensionFailuresReachTheLogAndTheClientWithTheirCause) {
  StartServer();
  const std::string crawlers = server_.root().Child("crawlers/");
  EXPECT_EQ(Probe({"types"}),
            "type 0 Web Crawler\ntype 1 Directory Crawler\ntype 2 Database Crawler\ntype 150 Counting\n");
  EXPECT_TRUE(LogHas("Crawler Missing (type 151) is not available: Can't create object com.toveld.test.Missing in jar " +
                     crawlers + "TestCrawlers.jar: java.lang.ClassNotFoundException: com.toveld.test.Missing"));
  EXPECT_TRUE(LogHas("Crawler Damaged (type 152) is not available: Can't create object "
                     "com.toveld.test.CountingCrawler in jar " + crawlers +
                     "Damaged.jar: java.util.zip.ZipException: zip END header not found"));
  EXPECT_EQ(Probe({"run", "Unoffered", "151", "normal"}),
            "failed Cannot create the crawler java: no crawler type 151 is registered\n");

  EXPECT_EQ(Probe({"run", "Failing", std::to_string(kCountingType), "throw"}), "crawled new 2\n");
  EXPECT_TRUE(LogHas("The crawl of java in collection Failing ended by an exception: "
                     "java.lang.IllegalStateException: the crawl failed"));

  EXPECT_EQ(Probe({"search", "Failing", "7", "document"}), "found 2\n");
  const std::string missing = "Can't create object com.toveld.test.Missing in jar " +
                              server_.root().Child("filters/test.jar") +
                              ": java.lang.ClassNotFoundException: com.toveld.test.Missing";
  EXPECT_EQ(Probe({"search", "Failing", "8", "document"}),
            "failed The search filter 8 cannot be used: " + missing + "\n");
  EXPECT_TRUE(LogHas(missing));
  EXPECT_EQ(server_.Stop(), 0);
}

// Search filters are offered as crawler types are: only those whose object
// can be made; each of the others is logged with its cause. A filter that
// throws when it is told the search's context fails the search with the
// exception, instead of refusing every document in silence.
TEST_F(JavaExtensionServerTest, OnlyFiltersThatCanBeMadeAreOfferedAndAFailingContextFailsTheSearch) {
  StartServer();
  EXPECT_EQ(Probe({"filters"}), "filter 7 Modulo\n");
  const std::string filters = server_.root().Child("filters/");
  for (const std::string& line : std::vector<std::string>{
           "Can't create object com.toveld.test.Missing in jar " + filters +
            "test.jar: java.lang.ClassNotFoundException: com.toveld.test.Missing",
        "Can't create object com.toveld.test.ModuloFilter in jar " + filters +
            "Damaged.jar: java.util.zip.ZipException: zip END header not found",
        "Search filter Unfit (id 10) is not available"}) {
    EXPECT_TRUE(LogHas(line)) << line;
  }
  EXPECT_EQ(LogLinesBeginningWith("Search filter ").size(), 3u);

  EXPECT_EQ(Probe({"run", "Filtered", std::to_string(kCountingType), "normal"}), "crawled new 2\n");
  EXPECT_EQ(Probe({"search", "Filtered", "7", "document", "2"}), "found 1\n");
  EXPECT_EQ(Probe({"search", "Filtered", "7", "document", "-1"}),
            "failed The search filter 7 cannot be used: setFilterContext threw java.lang.IllegalArgumentException: "
            "negative context -1\n");
  // The instance serves the next search with its new context.
  EXPECT_EQ(Probe({"search", "Filtered", "7", "document", "1"}), "found 2\n");
  EXPECT_EQ(server_.Stop(), 0);
}

// Clients may reach the registry while the server still starts (here the
// web container starts after the registry is bound): a client that polls it
// every 20 ms finds the collections with their crawlers, whose types were
// registered before anything could be reached.
TEST_F(JavaExtensionServerTest, AClientPollingDuringTheStartFindsEveryCrawlerReady) {
  server_.PlaceParsers();
  StartServer();
  const TempFolder pages;
  WriteWholeFile(pages.Child("a.txt"), "a page to crawl");
  EXPECT_EQ(Probe({"directory", "DirT", pages.path()}), "documents 1\n");
  EXPECT_EQ(server_.Stop(), 0);

  const std::string site = server_.root().Child("site");
  WriteWholeFile(site + "/WEB-INF/web.xml",
                 "<?xml version=\"1.0\"?>\n<web-app xmlns=\"http://xmlns.jcp.org/xml/ns/javaee\" version=\"4.0\"/>\n");
  WriteServerXml(Format("<Application Port=\"%d\" Secure=\"false\"><Name>Site</Name><Root>%s</Root></Application>",
                        FreeLoopbackPort(), site));
  std::filesystem::remove(server_.root().Child("logs/Toveld.log"));
  std::string polled;
  {
    TestThread client([&] { polled = Probe({"poll", "DirT", "files"}); });
    server_.Start();
    ASSERT_TRUE(client.WaitDone(5 * 60 * 1000));
  }
  EXPECT_EQ(polled, "crawler files type 1\n");
  ASSERT_TRUE(server_.WaitForLogLine("Started Java VM"));
  EXPECT_EQ(LogLinesBeginningWith("Unknown cralwer type"), std::vector<std::string>{});
  EXPECT_EQ(server_.Stop(), 0);
}

// A collection deleted while a Java crawl of it runs, with a second holder
// polling the crawl: the delete stops the crawl and waits for it, so that
// the collection made at once under the same name, and crawled, holds
// exactly its own documents, before and after a restart.
TEST_F(JavaExtensionServerTest, ACollectionDeletedDuringItsCrawlNeverWritesIntoItsSuccessor) {
  StartServer();
  EXPECT_EQ(Probe({"recreate", "Again", std::to_string(kCountingType), "200"}),
            "documents 5\nfound slow 0\nfound java 5\n");
  EXPECT_TRUE(LogHas("Collection Again deleted"));
  EXPECT_EQ(LogLinesBeginningWith("Closing output file"), std::vector<std::string>{});
  EXPECT_EQ(server_.Stop(), 0);

  std::filesystem::remove(server_.root().Child("logs/Toveld.log"));
  StartServer();
  EXPECT_EQ(Probe({"count", "Again"}), "documents 5\nnew 5 processed 5\n");
  EXPECT_EQ(server_.Stop(), 0);
}

}  // namespace
}  // namespace Toveld
