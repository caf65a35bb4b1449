/*
 * Places a program path in a temporary folder tree and compares the folders derived from it,
 * converted to UTF-8. The layout depends on conf/parsers.xml in the parent of the program's
 * folder: with it, the folders lie under that parent; without it, under the program's own folder.
 * The program file is never created in these trees, as only its path matters. The last test
 * changes the shared instance and sets it back.
 */
#include "runtime/ServerDirectories.h"

#include <gtest/gtest.h>

#include "runtime/FileSystem.h"
#include "runtime/Utf8.h"
#include <filesystem>

#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Makes the folder (and its parents); returns its path ending with '/'.
std::string MakeFolder(const TempFolder& tree, const std::string& relative) {
  std::filesystem::create_directories(tree.Child(relative));
  return tree.Child(relative) + "/";
}

struct Folders {
  // Tests fill this by position, so the order here must match their lists. Each path ends with
  // '/'.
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
  TempFolder tree;
  const std::string p = MakeFolder(tree, "Pé");
  MakeFolder(tree, "Pé/bin");
  MakeFolder(tree, "Pé/conf");
  // This file makes the parent an installation; without it the flat layout would be chosen.
  WriteWholeFile(tree.Child("Pé/conf/parsers.xml"), "<Parsers/>");
  ServerDirectories d(p + "bin/Toveld");
  ExpectFolders(d, {p + "conf/", p + "crawlers/", p + "parsers/", p + "collections/", p + "bin/", p + "logs/",
                    p + "filters/", p + "temp/", p});
}

TEST(ServerDirectoriesTest, FlatLayoutWithoutConfParsersXml) {
  TempFolder tree;
  const std::string bin = MakeFolder(tree, "P/bin");
  MakeFolder(tree, "P/conf");  // the folder alone does not make an installation
  WriteWholeFile(bin + "parsers.xml", "<Parsers/>");
  ServerDirectories d(bin + "Toveld");
  // Five of the nine are the program's folder itself; only crawlers, parsers, filters and temp get
  // a folder of their own.
  ExpectFolders(d, {bin, bin + "crawlers/", bin + "parsers/", bin, bin, bin, bin + "filters/", bin + "temp/", bin});
}

// The root is its own parent: nothing is looked up relative to the current
// directory.
TEST(ServerDirectoriesTest, ProgramInRootFolder) {
  // The program's folder is "/" and so is its parent. The expected result needs a machine without
  // /conf/parsers.xml.
  ServerDirectories d("/Toveld");
  ExpectFolders(d, {"/", "/crawlers/", "/parsers/", "/", "/", "/", "/filters/", "/temp/", "/"});
}

TEST(ServerDirectoriesTest, DefaultsToTheRunningProgramAndResets) {
  const std::string program = CurrentProgramPath();
  ASSERT_FALSE(program.empty());
  // Keeps the last slash: "/a/b" has it at index 2, so the first 3 characters, "/a/", remain.
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  EXPECT_EQ(ToUtf8String(ServerDirectories().GetBinDir()), folder);

  ServerDirectories& instance = ServerDirectories::Instance();
  EXPECT_EQ(&instance, &ServerDirectories::Instance());
  TempFolder tree;
  const std::string bin = MakeFolder(tree, "bin");
  instance.ResetForTesting(bin + "Toveld");
  EXPECT_EQ(ToUtf8String(instance.GetLogsDir()), bin);
  // The instance lives as long as the process, so it must point at the running program again
  // before other code uses it.
  instance.ResetForTesting(program);
  EXPECT_EQ(ToUtf8String(instance.GetLogsDir()), ToUtf8String(ServerDirectories().GetLogsDir()));
}

}  // namespace
}  // namespace Toveld
