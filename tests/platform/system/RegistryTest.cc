// The registry stand-in: keys and values as the Win32 calls answer them,
// kept in a file that other key objects (and processes) read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system/Registrar.h"
#include "platform/system/RegistryKey.h"
#include "tests/support/RegistryDump.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  RegistryKey Root() const { return RegistryKey::Root(RegistryFile(path_), "HKEY_CLASSES_ROOT"); }

  std::vector<std::string> Dump() const { return DumpRegistry(Root()); }

  TempFolder folder_;
  std::string path_ = folder_.Child("registry.dat");
};

TEST_F(RegistryTest, KeysAndValuesAnswerAsWin32Does) {
  RegistryKey app;
  ASSERT_EQ(app.Create(Root(), "AppID\\{X}"), ERROR_SUCCESS);
  EXPECT_EQ(app.path(), "HKEY_CLASSES_ROOT\\AppID\\{X}");
  EXPECT_EQ(app.SetString("LocalService", "Svc"), ERROR_SUCCESS);
  EXPECT_EQ(app.SetMultiString("List", {"a", "b"}), ERROR_SUCCESS);
  EXPECT_EQ(app.SetNumber("Count", 0x01020304), ERROR_SUCCESS);
  EXPECT_EQ(app.SetString("", "Default"), ERROR_SUCCESS);

  // Opened again by another object, in another case.
  RegistryKey reader;
  ASSERT_EQ(reader.Open(Root(), "appid\\{x}", kKeyRead), ERROR_SUCCESS);
  char buffer[16];
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  ASSERT_EQ(reader.QueryValue("localservice", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::string(buffer, size), std::string("Svc\0", 4));

  size = sizeof buffer;
  ASSERT_EQ(reader.QueryValue("List", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(std::string(buffer, size), std::string("a\0b\0\0", 5));

  size = sizeof buffer;
  ASSERT_EQ(reader.QueryValue("Count", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(std::string(buffer, size), std::string("\x04\x03\x02\x01", 4));

  // Too small a buffer: the size needed, nothing copied; no buffer: the size.
  char small[4] = {'x', 'x', 'x', 'x'};
  size = 3;
  EXPECT_EQ(reader.QueryValue("", &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(small[0], 'x');
  size = 0;
  EXPECT_EQ(reader.QueryValue("", nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);

  // Missing keys and values; the access of a key.
  RegistryKey missing;
  EXPECT_EQ(missing.Open(Root(), "AppID\\{Y}", kKeyRead), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(reader.QueryValue("Nothing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reader.DeleteValue("Nothing"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(reader.SetString("Other", "x"), ERROR_ACCESS_DENIED);
  RegistryKey writer;
  ASSERT_EQ(writer.Open(Root(), "AppID\\{X}", kKeyWrite), ERROR_SUCCESS);
  EXPECT_EQ(writer.QueryValue("LocalService", &type, buffer, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(writer.DeleteValue("Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(writer.DeleteValue("LOCALSERVICE"), ERROR_SUCCESS);
  EXPECT_EQ(reader.QueryValue("LocalService", &type, buffer, &size), ERROR_FILE_NOT_FOUND);

  // A key with sub-keys is not deleted alone; a tree is.
  RegistryKey appIds;
  ASSERT_EQ(appIds.Open(Root(), "AppID", kKeyAllAccess), ERROR_SUCCESS);
  RegistryKey leaf;
  ASSERT_EQ(leaf.Create(app, "Leaf"), ERROR_SUCCESS);
  EXPECT_EQ(appIds.DeleteKey("{X}"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(app.DeleteKey("Leaf"), ERROR_SUCCESS);
  EXPECT_EQ(leaf.SetString("v", "x"), ERROR_FILE_NOT_FOUND);  // deleted while open
  ASSERT_EQ(leaf.Create(app, "Leaf\\Deeper"), ERROR_SUCCESS);
  EXPECT_EQ(appIds.DeleteTree("{x}"), ERROR_SUCCESS);
  EXPECT_EQ(Dump(), (std::vector<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT\\AppID"}));
}

TEST_F(RegistryTest, AnyBytesRoundTripThroughTheFile) {
  const std::string awkward = std::string("tab\there\nline 100% \\ \x7f\x01") + std::string(1, '\0') + "\xc3\xa9";
  RegistryKey key;
  ASSERT_EQ(key.Create(Root(), "Odd\tName\\Sub%20"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetValue("v\nname", 3, awkward), ERROR_SUCCESS);

  RegistryKey again;
  ASSERT_EQ(again.Open(Root(), "odd\tname\\sub%20", kKeyRead), ERROR_SUCCESS);
  std::string data(64, '\0');
  uint32_t size = static_cast<uint32_t>(data.size());
  uint32_t type = 0;
  ASSERT_EQ(again.QueryValue("V\nNAME", &type, data.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 3u);
  EXPECT_EQ(data.substr(0, size), awkward);
}

// A file that is not a registry is reported and never overwritten, so
// nothing stored in it is lost by a later change.
TEST_F(RegistryTest, DamagedFileIsRefusedAndKept) {
  for (const std::string& damaged : {std::string("not a registry\n"), std::string("Toveld registry 1\nV\tx\t1\ty\n"),
                                    std::string("Toveld registry 1\nK\tA%G0\n"), std::string("Toveld registry 1\nK\tA")}) {
    SCOPED_TRACE(damaged);
    WriteWholeFile(path_, damaged);
    RegistryKey key;
    EXPECT_EQ(key.Open(Root(), "A", kKeyRead), ERROR_BADDB);
    EXPECT_EQ(key.Create(Root(), "B"), ERROR_BADDB);
    EXPECT_EQ(ReadWholeFile(path_), damaged);
  }
}

// The registrar: NoRemove keys stay, ForceRemove keys are replaced whole,
// other keys go once nothing else lies below them.
TEST_F(RegistryTest, RegistrarWritesAndRemovesScriptTrees) {
  const std::vector<RegistrarKey> script = {
      {"CLSID",
       RegistrarKeyKind::kNoRemove,
       {},
       {{"{C}",
         RegistrarKeyKind::kForceRemove,
         {{"", "Thing"}, {"AppID", "{A}"}},
         {{"LocalServer32", RegistrarKeyKind::kNormal, {{"", "%MODULE%"}}, {}}}}}},
      {"Thing.1", RegistrarKeyKind::kNormal, {{"", "Thing 100%"}}, {{"CLSID", RegistrarKeyKind::kNormal, {{"", "{C}"}}, {}}}},
  };
  const RegistrarReplacements replacements = {{"MODULE", "/opt/t/bin/toveld"}};

  // A stale key under the ForceRemove key goes; one beside the NoRemove key's
  // entries stays.
  RegistryKey stale;
  ASSERT_EQ(stale.Create(Root(), "CLSID\\{C}\\Stale"), ERROR_SUCCESS);
  ASSERT_EQ(stale.Create(Root(), "CLSID\\{Other}"), ERROR_SUCCESS);
  ASSERT_EQ(RegisterScript(Root(), script, replacements), ERROR_SUCCESS);
  EXPECT_EQ(Dump(), (std::vector<std::string>{
                        "HKEY_CLASSES_ROOT",
                        "HKEY_CLASSES_ROOT\\CLSID",
                        "HKEY_CLASSES_ROOT\\CLSID\\{C} =1:Thing| AppID=1:{A}|",
                        "HKEY_CLASSES_ROOT\\CLSID\\{C}\\LocalServer32 =1:/opt/t/bin/toveld|",
                        "HKEY_CLASSES_ROOT\\CLSID\\{Other}",
                        "HKEY_CLASSES_ROOT\\Thing.1 =1:Thing 100%|",
                        "HKEY_CLASSES_ROOT\\Thing.1\\CLSID =1:{C}|",
                    }));

  // A key that holds something the script did not write stays.
  RegistryKey extra;
  ASSERT_EQ(extra.Create(Root(), "Thing.1\\Extra"), ERROR_SUCCESS);
  ASSERT_EQ(UnregisterScript(Root(), script, replacements), ERROR_SUCCESS);
  EXPECT_EQ(Dump(), (std::vector<std::string>{
                        "HKEY_CLASSES_ROOT",
                        "HKEY_CLASSES_ROOT\\CLSID",
                        "HKEY_CLASSES_ROOT\\CLSID\\{Other}",
                        "HKEY_CLASSES_ROOT\\Thing.1 =1:Thing 100%|",
                        "HKEY_CLASSES_ROOT\\Thing.1\\Extra",
                    }));
  // Unregistering what is not there changes nothing.
  ASSERT_EQ(UnregisterScript(Root(), script, replacements), ERROR_SUCCESS);
  EXPECT_EQ(Dump().size(), 5u);
}

}  // namespace
}  // namespace Toveld
