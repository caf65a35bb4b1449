/*
 * Covers the table of registered classes, entering and leaving COM on a thread, and the registry
 * of record descriptions. The class tests register a widget factory, ask for objects by class
 * identifier and watch how suspension, context and revocation change the answer. The fixture keeps
 * the registration cookie and revokes it at the end unless a test has set it to zero. A static
 * counter of destroyed widgets shows how many objects were really made.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "TestWidget.h"
#include "platform/automation/TableRecordInfo.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComApartment.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ObjectFactory.h"
#include "platform/com/RecordInfoRegistry.h"

namespace Toveld {
namespace {

// Registers a widget factory for the test and revokes it at the end.
class ClassTableTest : public testing::Test {
 protected:
  // Registers for local and remote server contexts only, which is why a request for an in-process
  // server finds nothing. The test's own factory pointer is dropped on return, so the table has to
  // hold a reference.
  void Register(uint32_t flags) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ObjectFactory<TestWidget>::Create(factory.Out()), S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestWidget, factory.get(), CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                    flags, &cookie_),
              S_OK);
    EXPECT_NE(cookie_, 0u);
  }
  void TearDown() override {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
  }

  // CoCreateInstance of a widget; the HRESULT, and the object's count on
  // success.
  HRESULT Create(REFCLSID clsid, IUnknown* outer = nullptr, uint32_t context = CLSCTX_LOCAL_SERVER) {
    // Starts non-null so that a failed call is seen to clear it.
    void* object = &object;
    const HRESULT result = CoCreateInstance(clsid, outer, context, IID_ITestWidget, &object);
    if (FAILED(result)) {
      EXPECT_EQ(object, nullptr);
      return result;
    }
    // Takes over the reference from CoCreateInstance, so the widget is destroyed when this
    // function returns.
    ComPtr<ITestWidget> widget(static_cast<ITestWidget*>(object));
    EXPECT_EQ(widget->put_Count(3), S_OK);
    int32_t count = 0;
    EXPECT_EQ(widget->get_Count(&count), S_OK);
    EXPECT_EQ(count, 3);
    return result;
  }

  uint32_t cookie_ = 0;
};

TEST_F(ClassTableTest, ARegisteredClassMakesObjectsThroughItsFactory) {
  Register(REGCLS_MULTIPLEUSE);
  // The counter is shared by all tests in the process, so only its change means anything.
  const int destroyed = TestWidget::destroyed;
  EXPECT_EQ(Create(CLSID_TestWidget), S_OK);
  EXPECT_EQ(Create(CLSID_TestWidget, nullptr, CLSCTX_ALL), S_OK);
  EXPECT_EQ(TestWidget::destroyed, destroyed + 2) << "a new object per request";

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_LOCAL_SERVER, IID_IClassFactory, factory.OutVoid()), S_OK);
  // Again a non-null start, to show that the refused interface clears the pointer.
  void* object = &object;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ClassTableTest, ClassesThatAreNotThereAreNotRegistered) {
  EXPECT_EQ(Create(CLSID_TestUnregistered), REGDB_E_CLASSNOTREG);

  // A suspended class is in the table but cannot be found until CoResumeClassObjects is called.
  Register(REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED);
  EXPECT_EQ(Create(CLSID_TestWidget), REGDB_E_CLASSNOTREG) << "suspended until resumed";
  ASSERT_EQ(CoResumeClassObjects(), S_OK);
  EXPECT_EQ(Create(CLSID_TestWidget), S_OK);
  EXPECT_EQ(Create(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG) << "another context";

  ASSERT_EQ(CoRevokeClassObject(cookie_), S_OK);
  EXPECT_EQ(Create(CLSID_TestWidget), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoRevokeClassObject(cookie_), CO_E_OBJNOTREG);
  // Already revoked above; zero keeps TearDown from revoking it again.
  cookie_ = 0;
}

TEST_F(ClassTableTest, AFactoryThatRefusesAggregationSaysSo) {
  Register(REGCLS_MULTIPLEUSE);
  ComPtr<ITestWidget> outer(TestWidget::Make());
  const int destroyed = TestWidget::destroyed;
  EXPECT_EQ(Create(CLSID_TestWidget, outer.get()), CLASS_E_NOAGGREGATION);
  // The refusal must come before a widget is constructed, or the counter would have moved.
  EXPECT_EQ(TestWidget::destroyed, destroyed) << "nothing was made";
}

TEST(ComApartmentTest, EnteringCountsPerThread) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // A nested entry reports S_FALSE but still counts, so it needs its own CoUninitialize. After two
  // of them the thread is outside again, and the next entry gives S_OK.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

struct Pair {
  BSTR name;
  int32_t number;
};

TEST(RecordInfoRegistryTest, RecordsAreFoundByLibraryVersionAndGuid) {
  IRecordInfo* registered = nullptr;
  ASSERT_EQ(TableRecordInfo::Create(GUID_TestPair, sizeof(Pair),
                                    {{RecordFieldKind::Bstr, offsetof(Pair, name)},
                                     {RecordFieldKind::Long, offsetof(Pair, number)}},
                                    &registered),
            S_OK);
  ASSERT_EQ(RegisterRecordInfo(LIBID_ToveldTestLib, 1, 0, registered), S_OK);

  struct Case {
    const char* what;
    GUID libid;
    uint16_t major;
    GUID record;
    HRESULT result;
  };
  // Each failing row changes one part of the key. A wrong record in a known library gives a
  // different error from a wrong library or version.
  const Case cases[] = {
      {"registered", LIBID_ToveldTestLib, 1, GUID_TestPair, S_OK},
      {"another record", LIBID_ToveldTestLib, 1, IID_ITestWidget, TYPE_E_ELEMENTNOTFOUND},
      {"another version", LIBID_ToveldTestLib, 2, GUID_TestPair, TYPE_E_LIBNOTREGISTERED},
      {"another library", IID_ITestWidget, 1, GUID_TestPair, TYPE_E_LIBNOTREGISTERED},
  };
  for (const Case& c : cases) {
    // Starts non-null so that the failing rows must clear it.
    IRecordInfo* found = registered;
    EXPECT_EQ(GetRecordInfoFromGuids(c.libid, c.major, 0, 0, c.record, &found), c.result) << c.what;
    EXPECT_EQ(found, c.result == S_OK ? registered : nullptr) << c.what;
    // A successful lookup adds a reference; without this release the final count below would not
    // reach zero.
    if (found) found->Release();
  }

  ASSERT_EQ(UnregisterRecordInfo(LIBID_ToveldTestLib, 1, 0, GUID_TestPair), S_OK);
  IRecordInfo* found = nullptr;
  // That was the only record under this library version, so the lookup now reports the library
  // itself as missing, while a second removal reports the missing element.
  EXPECT_EQ(GetRecordInfoFromGuids(LIBID_ToveldTestLib, 1, 0, 0, GUID_TestPair, &found), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(UnregisterRecordInfo(LIBID_ToveldTestLib, 1, 0, GUID_TestPair), TYPE_E_ELEMENTNOTFOUND);
  // The registry held its own reference: the description is still ours.
  EXPECT_EQ(registered->Release(), 0u);
}

}  // namespace
}  // namespace Toveld
