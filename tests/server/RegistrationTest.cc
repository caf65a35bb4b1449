// Registration: the keys and values each switch leaves in the server's
// registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/FileSystem.h"
#include "server/ProcessEntry.h"
#include "server/ServerRegistry.h"
#include "server/typelib/ServerIdentity.h"
#include "tests/support/RegistryDump.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// The application's keys: the "AppID" key and what lies below it.
std::vector<std::string> DumpAppIds() {
  RegistryKey appIds;
  if (appIds.Open(ClassesRoot(), "AppID", kKeyRead) != ERROR_SUCCESS) return {};
  return DumpRegistry(appIds);
}

TEST(RegistrationTest, EachSwitchLeavesExactlyItsApplicationKeys) {
  ScopedServerTree tree;
  const std::string app = std::string("HKEY_CLASSES_ROOT\\AppID\\") + kAppId + " =1:Toveld|";
  const std::string exe = std::string("HKEY_CLASSES_ROOT\\AppID\\Toveld.EXE AppID=1:") + kAppId + "|";
  const std::string service = " LocalService=1:Toveld Brevora Server| ServiceParameters=1:-Service|";

  ASSERT_EQ(WinMain("-RegServer"), 0);
  EXPECT_EQ(DumpAppIds(), (std::vector<std::string>{"HKEY_CLASSES_ROOT\\AppID", exe, app}));
  EXPECT_TRUE(FileExists(tree.BinDir() + "registry.dat"));

  ASSERT_EQ(WinMain("/service"), 0);
  EXPECT_EQ(DumpAppIds(), (std::vector<std::string>{"HKEY_CLASSES_ROOT\\AppID", exe, app + service}));

  // Registering as a local server takes "LocalService" away again.
  ASSERT_EQ(WinMain("-RegServer"), 0);
  EXPECT_EQ(DumpAppIds(),
            (std::vector<std::string>{"HKEY_CLASSES_ROOT\\AppID", exe, app + " ServiceParameters=1:-Service|"}));

  // Unregistering leaves the shared "AppID" key and nothing of ours.
  ASSERT_EQ(WinMain("-UnregServer"), 0);
  EXPECT_EQ(DumpAppIds(), (std::vector<std::string>{"HKEY_CLASSES_ROOT\\AppID"}));
}

}  // namespace
}  // namespace Toveld
