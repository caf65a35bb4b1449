// server.xml: what each setting reads as, and what a damaged or foreign
// file leaves.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "server/ServerConfig.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

class ServerConfigTest : public ::testing::Test {
 protected:
  void WriteServerXml(const std::string& body) { WriteWholeFile(tree_.BinDir() + "server.xml", body); }
  void WriteRoot(const std::string& inside) { WriteServerXml("<ToveldServer>" + inside + "</ToveldServer>"); }

  ScopedServerTree tree_;
};

TEST_F(ServerConfigTest, NoFileKeepsEveryDefault) {
  // Nothing has been written to the tree, so the constructor finds no file, logs one line and
  // leaves the defaults in place.
  const ServerConfig config;
  EXPECT_EQ(tree_.GeneralLogLines(), "Can't find " + tree_.BinDir() + "server.xml.  Java interfaces are not available\n");
  EXPECT_FALSE(config.UseJavaInterfaces());
  EXPECT_FALSE(config.UseDotNet());
  EXPECT_EQ(config.GetIdleTimeout(), -1);
  EXPECT_EQ(config.GetRMIRegistryPort(), 2001);
  EXPECT_EQ(config.GetCodeBasePort(), 2000);
  EXPECT_EQ(config.GetDebugPort(), 9000);
  // An unset version is nullopt rather than an empty string, while an unset build flavor already
  // reads as wks.
  EXPECT_EQ(config.GetCLRVersion(), std::nullopt);
  EXPECT_EQ(config.GetCLRBuildFlavor(), u"wks");
}

TEST_F(ServerConfigTest, EmptyJavaInterfacesStartsJavaWithEveryDefault) {
  WriteRoot("<JavaInterfaces/>");
  const ServerConfig config;
  // The element's presence alone turns Java on; its content only replaces defaults.
  EXPECT_TRUE(config.UseJavaInterfaces());
  EXPECT_EQ(config.GetRMIRegistryPort(), 2001);
  EXPECT_EQ(config.GetCodeBasePort(), 2000);
  EXPECT_EQ(config.GetJREHome(), u"");
  EXPECT_TRUE(config.GetJvmOptions().empty());
  EXPECT_TRUE(config.GetApplications().empty());
  EXPECT_FALSE(config.UseDebug());
  EXPECT_EQ(config.GetLogLevel(), 0);
  EXPECT_EQ(tree_.GeneralLogText(), "");
}

TEST_F(ServerConfigTest, SettingsTable) {
  struct Case {
    std::string inside;  // the root element's content
    std::function<void(const ServerConfig&)> check;
  };
  const Case cases[] = {
      {"<JavaInterfaces><debugport>9100</debugport></JavaInterfaces>",
       [](const ServerConfig& c) { EXPECT_EQ(c.GetDebugPort(), 9100); }},
      {"<JavaInterfaces><DEBUGPORT>9200</DEBUGPORT></JavaInterfaces>",
       [](const ServerConfig& c) { EXPECT_EQ(c.GetDebugPort(), 9200); }},
      {"<JavaInterfaces><rmiregistryport>3001</rmiregistryport><codebaseport>3000</codebaseport></JavaInterfaces>",
       [](const ServerConfig& c) {
         // Unlike debugport above, these two names are matched with their case, so the lower-case
         // spellings are skipped and the default ports stay.
         EXPECT_EQ(c.GetRMIRegistryPort(), 2001);
         EXPECT_EQ(c.GetCodeBasePort(), 2000);
       }},
      {"<JavaInterfaces Debug='No' JNIValidate='' RMILog='yes please' DumpJavaOptions='Y' LogLevel=' 3x'/>",
       [](const ServerConfig& c) {
         // An empty value counts as no, and both "yes please" and "Y" count as yes, so the whole
         // word is not required.
         EXPECT_FALSE(c.UseDebug());
         EXPECT_FALSE(c.UseJNIValidate());
         EXPECT_TRUE(c.UseRMILog());
         EXPECT_TRUE(c.DumpJavaOptions());
         // Numbers are read from their leading part: " 3x" skips the blank, takes 3 and stops at
         // the x. Text with no digits, such as "soon" below, gives 0.
         EXPECT_EQ(c.GetLogLevel(), 3);
       }},
      {"<ComInterfaces><IdleTimeout> 60000 </IdleTimeout></ComInterfaces>",
       [](const ServerConfig& c) { EXPECT_EQ(c.GetIdleTimeout(), 60000); }},
      {"<ComInterfaces><IdleTimeout>soon</IdleTimeout></ComInterfaces>",
       [](const ServerConfig& c) { EXPECT_EQ(c.GetIdleTimeout(), 0); }},
      {"<ComInterfaces><IdleTimeout>99999999999</IdleTimeout></ComInterfaces>"
       "<JavaInterfaces><RMIRegistryPort>-99999999999</RMIRegistryPort></JavaInterfaces>",
       [](const ServerConfig& c) {
         // Values too large for an int stop at its limits instead of wrapping around.
         EXPECT_EQ(c.GetIdleTimeout(), 2147483647);
         // Written as a subtraction because 2147483648 does not fit an int, so negating that
         // literal would give a wider type.
         EXPECT_EQ(c.GetRMIRegistryPort(), -2147483647 - 1);
       }},
      {"<ComInterfaces><IdleTimeout>600<!-- no -->00</IdleTimeout></ComInterfaces>",
       [](const ServerConfig& c) { EXPECT_EQ(c.GetIdleTimeout(), 600); }},
      {"<JavaInterfaces><jrehome>  /opt/my jre  </jrehome><Authentication> a </Authentication>"
       "<RMIMachineName>127.0.0.1</RMIMachineName></JavaInterfaces>",
       [](const ServerConfig& c) {
         // Text settings keep their surrounding blanks, whereas the number in " 60000 " is read
         // without them.
         EXPECT_EQ(c.GetJREHome(), u"  /opt/my jre  ");
         EXPECT_EQ(c.GetAuthentication(), u" a ");
         EXPECT_EQ(c.GetRMIMachineName(), u"127.0.0.1");
       }},
      {"<JavaInterfaces><Application Secure='yes'><Root>/r</Root></Application>"
       "<application Port='8080'><Name>a</Name><Name>b</Name><name>c</name></application></JavaInterfaces>",
       [](const ServerConfig& c) {
         // Guards the indexing below. A failed ASSERT leaves only this lambda, so the remaining
         // cases still run.
         ASSERT_EQ(c.GetApplications().size(), 2u);
         EXPECT_EQ(c.GetApplications()[0].port, 0);
         EXPECT_TRUE(c.GetApplications()[0].secure);
         EXPECT_EQ(c.GetApplications()[0].name, u"");
         EXPECT_EQ(c.GetApplications()[0].root, u"/r");
         EXPECT_EQ(c.GetApplications()[1].port, 8080);
         EXPECT_FALSE(c.GetApplications()[1].secure);
         // The last Name wins, so b replaces a; the lower-case name element is not read, or this
         // would be c.
         EXPECT_EQ(c.GetApplications()[1].name, u"b");
       }},
      {"<JavaInterfaces><JvmOptions><Option>-Xmx1g</Option><option>no</option></JvmOptions></JavaInterfaces>"
       "<JavaInterfaces><jvmoptions><Option>-Dname=\xc3\xa9</Option></jvmoptions></JavaInterfaces>",
       [](const ServerConfig& c) {
         // Options add up across repeated JavaInterfaces elements, in file order. The lower-case
         // option is dropped although the lower-case jvmoptions is accepted, and the é arrives as
         // its two UTF-8 bytes.
         EXPECT_EQ(c.GetJvmOptions(), (std::vector<std::string>{"-Xmx1g", "-Dname=\xc3\xa9"}));
       }},
      {"<DotNet><VersionString>v4.0</VersionString><BuildFlavor>svr</BuildFlavor><Flags>7</Flags></DotNet>",
       [](const ServerConfig& c) {
         EXPECT_TRUE(c.UseDotNet());
         EXPECT_EQ(c.GetCLRVersion(), u"v4.0");
         EXPECT_EQ(c.GetCLRBuildFlavor(), u"svr");
         EXPECT_EQ(c.GetCLRFlags(), 7);
       }},
      {"<DotNet><BuildFlavor></BuildFlavor><buildflavor>svr</buildflavor></DotNet>",
       [](const ServerConfig& c) {
         EXPECT_EQ(c.GetCLRVersion(), std::nullopt);
         // An empty BuildFlavor leaves the default in place, and the lower-case element after it
         // is ignored.
         EXPECT_EQ(c.GetCLRBuildFlavor(), u"wks");
       }},
      // Unknown elements are skipped with their subtree.
      {"<Other><ComInterfaces><IdleTimeout>5</IdleTimeout></ComInterfaces></Other><comInterfaces>"
       "<IdleTimeout>6</IdleTimeout></comInterfaces>",
       [](const ServerConfig& c) { EXPECT_EQ(c.GetIdleTimeout(), -1); }},
  };
  for (const Case& c : cases) {
    // Adds the case's XML to any failure message, since the checks run inside lambdas shared by
    // one loop.
    SCOPED_TRACE(c.inside);
    WriteRoot(c.inside);
    c.check(ServerConfig());
  }
  // Checked once for the whole table: even odd numbers and unknown elements are passed over
  // without a log line.
  EXPECT_EQ(tree_.GeneralLogText(), "");
}

TEST_F(ServerConfigTest, MalformedFileKeepsWhatWasReadBeforeTheError) {
  WriteServerXml(
      "<ToveldServer><ComInterfaces><IdleTimeout>300</IdleTimeout></ComInterfaces>"
      "<JavaInterfaces><CodeBasePort>2500</CodeBasePort><Broken></JavaInterfaces>"
      "<DotNet/></ToveldServer>");
  const ServerConfig config;
  EXPECT_EQ(config.GetIdleTimeout(), 300);
  // Java is on even though its element is never properly closed; DotNet, which comes after the
  // error, stays off.
  EXPECT_TRUE(config.UseJavaInterfaces());
  EXPECT_EQ(config.GetCodeBasePort(), 2500);
  EXPECT_FALSE(config.UseDotNet());
  // The log and the console hear where the error is.
  EXPECT_EQ(tree_.GeneralLogLines(),
            "Error parsing 'server.xml' message: expected end of tag 'Broken' (line 1, column 135)\n");
  // The configuration keeps the error too, with the file's full path where the log line has only
  // its name. Column 135 is the first letter of the mismatched closing name: 132 characters end
  // with the Broken tag, and "</" takes 133 and 134.
  EXPECT_EQ(config.GetReadErrors(),
            std::vector<std::string>{"Error parsing " + tree_.BinDir() +
                                     "server.xml: expected end of tag 'Broken' (line 1, column 135)"});
}

TEST_F(ServerConfigTest, AnotherRootElementReadsNothing) {
  WriteServerXml("<Server><ComInterfaces><IdleTimeout>5</IdleTimeout></ComInterfaces><JavaInterfaces/></Server>");
  const ServerConfig config;
  EXPECT_EQ(config.GetIdleTimeout(), -1);
  EXPECT_FALSE(config.UseJavaInterfaces());
  // A well-formed file with a foreign root is no error, so nothing is logged.
  EXPECT_EQ(tree_.GeneralLogText(), "");
}

// The guide's server.xml table names every element and attribute the
// reader compares with (and nothing it does not read): a setting added to
// the reader without a line in the table fails here. The names are the
// literals that ServerConfig.cc hands to its comparisons.
TEST(ServerConfigNamesTest, TheGuidesTableNamesEveryElementAndAttributeTheReaderReads) {
  const std::string source = ReadWholeFile(std::string(TOVELD_SOURCE_DIR) + "/server/ServerConfig.cc");
  std::set<std::string> read;
  // Captures the first u"..." literal among a call's arguments, provided no parenthesis or quote
  // comes before it. The raw string needs its "re" delimiter because the pattern itself contains
  // )" and would otherwise end there.
  const std::regex comparison(R"re((?:Is|IsNoCase|YesAttribute|getAttribute|getElementsByTagName)\([^()"]*u"(\w+)")re");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), comparison); it != std::sregex_iterator(); ++it) {
    read.insert((*it)[1]);
  }
  // Stops with a clear message if the comparisons are renamed or reshaped so that the pattern no
  // longer finds them.
  ASSERT_GE(read.size(), 25u) << "the reader's comparisons were not found in ServerConfig.cc";

  std::set<std::string> documented;
  std::istringstream readme(ReadWholeFile(std::string(TOVELD_SOURCE_DIR) + "/README.md"));
  bool inTable = false;
  // Takes the backquoted word in a row's first cell, with an optional asterisk after it; rows
  // without such a word are passed over.
  const std::regex row(R"(^\| `(\w+)`\*? \|)");
  for (std::string line; std::getline(readme, line);) {
    // Every line starting with "#" decides anew, so the next heading of any level ends the table's
    // section.
    if (line.rfind("#", 0) == 0) inTable = line == "### server.xml";
    std::smatch match;
    if (inTable && std::regex_search(line, match, row)) documented.insert(match[1]);
  }
  EXPECT_EQ(documented, read);
}

}  // namespace
}  // namespace Toveld
