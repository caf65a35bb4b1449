// Class and type-library registration: the keys "RegServer" writes for the
// registered classes and the type library, and what "UnregServer" leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassTable.h"
#include "platform/com/GuidText.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/FileSystem.h"
#include "server/ProcessEntry.h"
#include "server/ServerRegistry.h"
#include "server/typelib/ServerIdentity.h"
#include "tests/support/RegistryDump.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Lists the key itself first and then its subkeys. A key that cannot be opened gives an empty
// list, so a caller that takes front() relies on the key being there.
std::vector<std::string> Dump(const std::string& path) {
  RegistryKey key;
  if (key.Open(ClassesRoot(), path, kKeyRead) != ERROR_SUCCESS) return {};
  return DumpRegistry(key);
}

bool Exists(const std::string& path) {
  RegistryKey key;
  return key.Open(ClassesRoot(), path, kKeyRead) == ERROR_SUCCESS;
}

// Compares whole dumps for the query class, so an extra value or subkey fails the test as much as
// a missing one. The other classes get a shorter check of their main entries.
TEST(ClassRegistrationTest, RegServerWritesEachClassesKeysAndTheTypeLibrary) {
  ScopedServerTree tree;
  ASSERT_EQ(WinMain("-RegServer"), 0);
  const std::string program = CurrentProgramPath();
  const std::string libid = StringFromGuid(LIBID_ToveldLib);
  const std::string clsid = StringFromGuid(CLSID_query);
  const std::string root = "HKEY_CLASSES_ROOT\\";

  // The versioned name leads straight to the class id. The name without a version, checked next,
  // has a CurVer key as well, which leads to the versioned one.
  EXPECT_EQ(Dump("Toveld.Query.1"), (std::vector<std::string>{root + "Toveld.Query.1 =1:Query Class|",
                                                              root + "Toveld.Query.1\\CLSID =1:" + clsid + "|"}));
  EXPECT_EQ(Dump("Toveld.Query"), (std::vector<std::string>{root + "Toveld.Query =1:Query Class|",
                                                            root + "Toveld.Query\\CLSID =1:" + clsid + "|",
                                                            root + "Toveld.Query\\CurVer =1:Toveld.Query.1|"}));
  const std::string key = root + "CLSID\\" + clsid;
  // Each line is a key's path followed by its values, with the default value shown without a name.
  // Programmable has no value, so its line is the bare path.
  EXPECT_EQ(Dump("CLSID\\" + clsid),
            (std::vector<std::string>{key + " =1:Query Class| AppID=1:" + kAppId + "|",
                                      key + "\\LocalServer32 =1:" + program + "|",
                                      key + "\\ProgID =1:Toveld.Query.1|", key + "\\Programmable",
                                      key + "\\TypeLib =1:" + libid + "|",
                                      key + "\\VersionIndependentProgID =1:Toveld.Query|"}));

  const struct {
    const GUID& clsid;
    const char* progId;
    const char* description;
  } classes[] = {
      {CLSID_CollectionManager, "Toveld.CollectionManager.1", "CollectionManager Class"},
      {CLSID_Server, "Toveld.Server.1", "Server Class"},
      {CLSID_document, "Toveld.Document.1", "Document Class"},
      {CLSID_Document2, "Toveld.Document2.1", "Document2 Class"},
      {CLSID_DocParser, "Toveld.DocParser.1", "DocParser Class"},
  };
  for (const auto& c : classes) {
    const std::string path = "CLSID\\" + StringFromGuid(c.clsid);
    // The first line of the dump is the opened key itself, so this checks the description and
    // AppID without listing the subkeys.
    EXPECT_EQ(Dump(path).front(), root + path + " =1:" + c.description + "| AppID=1:" + kAppId + "|");
    EXPECT_EQ(Dump(std::string(c.progId) + "\\CLSID").front(),
              root + c.progId + "\\CLSID =1:" + StringFromGuid(c.clsid) + "|");
  }

  // The library's other creatable classes are not registered, so creating
  // them fails.
  for (const GUID* unregistered : {&CLSID_DatabaseCrawler, &CLSID_JavaCrawler}) {
    EXPECT_FALSE(Exists("CLSID\\" + StringFromGuid(*unregistered)));
    // Starts as null, and the check after the failed call shows that no object was handed out.
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(*unregistered, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
  }

  // The key carries the library's own version, 1.0, which is separate from the 2.0 in its
  // description.
  const std::string version = root + "TypeLib\\" + libid + "\\1.0";
  EXPECT_EQ(Dump("TypeLib\\" + libid + "\\1.0"),
            (std::vector<std::string>{version + " =1:Toveld Search Server 2.0 Library|", version + "\\0",
                                      version + "\\0\\win32 =1:" + program + "|", version + "\\FLAGS =1:0|"}));
  const std::string face = root + "Interface\\" + StringFromGuid(IID_ICollection);
  // One interface is checked in full. Its TypeLib entry must name the same library id and version
  // as the key above.
  EXPECT_EQ(Dump("Interface\\" + StringFromGuid(IID_ICollection)),
            (std::vector<std::string>{face + " =1:ICollection|",
                                      face + "\\ProxyStubClsid32 =1:{00020424-0000-0000-C000-000000000046}|",
                                      face + "\\TypeLib =1:" + libid + "| Version=1:1.0|"}));
  std::vector<std::string> interfaces;
  RegistryKey interfaceKey;
  ASSERT_EQ(interfaceKey.Open(ClassesRoot(), "Interface", kKeyRead), ERROR_SUCCESS);
  interfaceKey.GetSubKeyNames(interfaces);
  // The exact count catches an interface that is left out or added by mistake, without listing
  // them all.
  EXPECT_EQ(interfaces.size(), 20u);
}

TEST(ClassRegistrationTest, ForceRemoveKeysAreReplacedWholeAndUnregServerLeavesOnlyShared) {
  ScopedServerTree tree;
  const std::string clsid = "CLSID\\" + StringFromGuid(CLSID_query);
  RegistryKey stray;
  // Leftovers planted below the class key before registration. If registering merged into the
  // existing key, both would still be there afterwards.
  ASSERT_EQ(stray.Create(ClassesRoot(), clsid + "\\Programmable\\Stale"), ERROR_SUCCESS);
  ASSERT_EQ(stray.Create(ClassesRoot(), clsid + "\\InprocServer32"), ERROR_SUCCESS);
  RegistryKey other;
  // Belongs to another program and shares just the CLSID parent, so unregistering must leave it
  // and its value alone.
  ASSERT_EQ(other.Create(ClassesRoot(), "CLSID\\{00000000-0000-0000-0000-00000000ABCD}"), ERROR_SUCCESS);
  ASSERT_EQ(other.SetString("", "Another program's class"), ERROR_SUCCESS);

  ASSERT_EQ(WinMain("-RegServer"), 0);
  EXPECT_FALSE(Exists(clsid + "\\Programmable\\Stale"));
  EXPECT_FALSE(Exists(clsid + "\\InprocServer32"));
  // Programmable itself is back, although the stale key below it is gone: the key was written
  // anew.
  EXPECT_TRUE(Exists(clsid + "\\Programmable"));

  ASSERT_EQ(WinMain("-UnregServer"), 0);
  const std::string root = "HKEY_CLASSES_ROOT";
  // Dumps the whole root, so any key left behind shows up. The four parent keys stay even when
  // empty, because other programs register under them too, while the program names and the
  // server's own entries are gone.
  EXPECT_EQ(DumpRegistry(ClassesRoot()),
            (std::vector<std::string>{root, root + "\\AppID", root + "\\CLSID",
                                      root + "\\CLSID\\{00000000-0000-0000-0000-00000000ABCD} =1:Another program's "
                                             "class|",
                                      root + "\\Interface", root + "\\TypeLib"}));
}

}  // namespace
}  // namespace Toveld
