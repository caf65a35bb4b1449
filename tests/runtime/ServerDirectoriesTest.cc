#include "runtime/ServerDirectories.h"

#include <gtest/gtest.h>

#include "runtime/Utf8.h"
#include "tests/runtime/TempTree.h"

namespace Toveld {
namespace {

using testing::TempTree;

struct Folders {
  std::string conf, crawlers, parsers, collections, bin, logs, filters, temp, base;
};

void ExpectFolders(const ServerDirectories& d, const Folders& want) {
  EXPECT_EQ(ToUtf8String(d.GetConfDir()), want.conf);
  EXPECT_EQ(ToUtf8String(d.GetCrawlersDir()), want.crawlers);
  EXPECT_EQ(ToUtf8String(d.GetParsersDir()), want.parsers);
  EXPECT_EQ(ToUtf8String(d.GetCollectionsDir()), want.collections);
  EXPECT_EQ(ToUtf8String(d.GetBinDir()), want.bin);
  EXPECT_EQ(ToUtf8String(d.GetLogsDir()), want.logs);
  EXPECT_EQ(ToUtf8String(d.GetFiltersDir()), want.filters);
  EXPECT_EQ(ToUtf8String(d.GetTempDir()), want.temp);
  EXPECT_EQ(ToUtf8String(d.GetBaseDir()), want.base);
}

// The installation folder's name is not ASCII, to show the path's UTF-8
// becomes the right wide text.
TEST(ServerDirectoriesTest, InstalledLayoutWhenParentHoldsConfParsersXml) {
  TempTree tree;
  const std::string p = tree.MakeFolder("Pé");
  tree.MakeFolder("Pé/bin");
  tree.MakeFolder("Pé/conf");
  tree.WriteFile("Pé/conf/parsers.xml", "<Parsers/>");
  ServerDirectories d(p + "bin/Toveld");
  ExpectFolders(d, {p + "conf/", p + "crawlers/", p + "parsers/", p + "collections/", p + "bin/", p + "logs/",
                    p + "filters/", p + "temp/", p});
}

TEST(ServerDirectoriesTest, FlatLayoutWithoutConfParsersXml) {
  TempTree tree;
  const std::string p = tree.MakeFolder("P");
  const std::string bin = tree.MakeFolder("P/bin");
  tree.MakeFolder("P/conf");  // the folder alone does not make an installation
  tree.WriteFile("P/bin/parsers.xml", "<Parsers/>");
  ServerDirectories d(bin + "Toveld");
  ExpectFolders(d, {bin, bin + "crawlers/", bin + "parsers/", bin, bin, bin, bin + "filters/", bin + "temp/", bin});
}

// The root is its own parent: nothing is looked up relative to the current
// directory.
TEST(ServerDirectoriesTest, ProgramInRootFolder) {
  ServerDirectories d("/Toveld");
  ExpectFolders(d, {"/", "/crawlers/", "/parsers/", "/", "/", "/", "/filters/", "/temp/", "/"});
}

TEST(ServerDirectoriesTest, DefaultsToTheRunningProgramAndResets) {
  const std::string program = CurrentProgramPath();
  ASSERT_FALSE(program.empty());
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  EXPECT_EQ(ToUtf8String(ServerDirectories().GetBinDir()), folder);

  ServerDirectories& instance = ServerDirectories::Instance();
  EXPECT_EQ(&instance, &ServerDirectories::Instance());
  TempTree tree;
  const std::string bin = tree.MakeFolder("bin");
  instance.ResetForTesting(bin + "Toveld");
  EXPECT_EQ(ToUtf8String(instance.GetLogsDir()), bin);
  instance.ResetForTesting(program);
  EXPECT_EQ(ToUtf8String(instance.GetLogsDir()), ToUtf8String(ServerDirectories().GetLogsDir()));
  EXPECT_EQ(GetLongevity(&instance), 75u);
}

}  // namespace
}  // namespace Toveld
