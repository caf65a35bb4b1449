/*
 * Checks the COM object rules on a test widget: one identity behind all its interfaces, a single
 * reference count, error and connection point support, and the module lock that objects hold while
 * they live. Interfaces are obtained through QueryInterface, and each pointer received is
 * released, by hand or by ComPtr. The lock tests compare against a starting count, and the last
 * one routes locking through hooks with counters of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "TestWidget.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ModuleLock.h"
#include "platform/com/ObjectFactory.h"

namespace Toveld {
namespace {

// A face of `object` for `iid`, which must exist.
IUnknown* FaceOf(IUnknown* object, REFIID iid) {
  void* face = nullptr;
  EXPECT_EQ(object->QueryInterface(iid, &face), S_OK);
  // The reference belongs to the caller. The cast works because every COM interface begins with
  // the IUnknown methods.
  return static_cast<IUnknown*>(face);
}

// Every ordered pair from this list is tried below, five by five, including a face asked for
// itself.
const IID* const kFaces[] = {&IID_ITestWidget, &IID_IDispatch, &IID_ISupportErrorInfo,
                             &IID_IConnectionPointContainer, &IID_IUnknown};

TEST(ComObjectTest, EveryFaceLeadsToOneIdentityBothWays) {
  ComPtr<ITestWidget> widget(TestWidget::Make());
  // COM defines identity by the IUnknown pointer: asking any face of one object for IID_IUnknown
  // must give this same address.
  IUnknown* identity = FaceOf(widget.get(), IID_IUnknown);
  for (const IID* from : kFaces) {
    IUnknown* start = FaceOf(widget.get(), *from);
    IUnknown* viaStart = FaceOf(start, IID_IUnknown);
    EXPECT_EQ(viaStart, identity);
    for (const IID* to : kFaces) {
      // There and back again gives the face we started from; a detour
      // through a third face gives the same face as the direct way.
      IUnknown* there = FaceOf(start, *to);
      IUnknown* back = FaceOf(there, *from);
      EXPECT_EQ(back, start);
      IUnknown* direct = FaceOf(widget.get(), *to);
      EXPECT_EQ(there, direct);
      there->Release();
      back->Release();
      direct->Release();
    }
    viaStart->Release();
    start->Release();
  }
  identity->Release();
}

TEST(ComObjectTest, AnUnknownInterfaceGivesNoInterfaceAndNull) {
  ComPtr<ITestWidget> widget(TestWidget::Make());
  const IID unknown = {0x01020304, 5, 6, {7, 8, 9, 10, 11, 12, 13, 14}};
  // A non-null start shows that the refusal clears the pointer.
  void* face = &face;
  EXPECT_EQ(widget->QueryInterface(unknown, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(widget->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ComObjectTest, TheLastReleaseDestroysTheObjectOnce) {
  const int before = TestWidget::destroyed;
  ITestWidget* widget = TestWidget::Make();
  IUnknown* errors = FaceOf(widget, IID_ISupportErrorInfo);
  IUnknown* container = FaceOf(widget, IID_IConnectionPointContainer);
  // Four references: one from Make, one for each of the two faces and this one.
  EXPECT_EQ(widget->AddRef(), 4u);
  // A braced list is evaluated from left to right, so the releases happen in the order written.
  // Each goes through a different face, and the falling counts 3, 2, 1 show that the faces share
  // one counter.
  std::vector<uint32_t> counts = {widget->Release(), errors->Release(), container->Release()};
  EXPECT_EQ(counts, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(TestWidget::destroyed, before);
  EXPECT_EQ(widget->Release(), 0u);
  EXPECT_EQ(TestWidget::destroyed, before + 1);
}

TEST(ComObjectTest, SupportsErrorInfoForItsOwnInterfaceOnly) {
  ComPtr<ITestWidget> widget(TestWidget::Make());
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(widget->QueryInterface(IID_ISupportErrorInfo, support.OutVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITestWidget), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST(ComObjectTest, TheContainerHasNoConnectionPoint) {
  ComPtr<ITestWidget> widget(TestWidget::Make());
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(widget->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);

  // Any non-null value will do; the pointer is never followed, only checked to have been cleared.
  IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(&point);
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point, nullptr);
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, nullptr), E_POINTER);
  EXPECT_EQ(container->EnumConnectionPoints(nullptr), E_POINTER);

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Out()), S_OK);
  ComPtr<IEnumConnectionPoints> copy;
  ASSERT_EQ(points->Clone(copy.Out()), S_OK);
  // The clone is put through the same calls as the list it came from, as an enumerator in its own
  // right.
  for (IEnumConnectionPoints* list : {points.get(), copy.get()}) {
    IConnectionPoint* fetchedPoint = nullptr;
    // Starts at a value that cannot be right for a request of one, so the zero must have been
    // written by Next.
    uint32_t fetched = 7;
    EXPECT_EQ(list->Next(1, &fetchedPoint, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(fetchedPoint, nullptr);
    EXPECT_EQ(list->Skip(1), S_FALSE);
    EXPECT_EQ(list->Reset(), S_OK);
  }
}

TEST(ComObjectTest, ObjectsHoldTheModuleLockForTheirLife) {
  // Other live objects may hold locks already, so the checks are relative to this count.
  const int32_t idle = ModuleLockCount();
  ITestWidget* widget = TestWidget::Make();
  EXPECT_EQ(ModuleLockCount(), idle + 1);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(widget->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
  EXPECT_EQ(ModuleLockCount(), idle + 1) << "a face is not another object";
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Out()), S_OK);
  EXPECT_EQ(ModuleLockCount(), idle + 2) << "an enumerator handed to a client is";
  // The enumerator and the container are dropped before the widget's last reference, after which
  // the count is back where it began.
  points.Reset();
  container.Reset();
  widget->Release();
  EXPECT_EQ(ModuleLockCount(), idle);

  // A class factory keeps no lock of its own; LockServer takes and gives
  // back one.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(ObjectFactory<TestWidget>::Create(factory.Out()), S_OK);
  EXPECT_EQ(ModuleLockCount(), idle);
  factory->LockServer(1);
  EXPECT_EQ(ModuleLockCount(), idle + 1);
  factory->LockServer(0);
  EXPECT_EQ(ModuleLockCount(), idle);
}

// Stands in for the server module: counts locks and the releases that
// leave none, which a local server's idle monitor hears of.
struct ServerModule {
  // These are static because the hooks are plain functions without a context argument. The test
  // that uses them expects them to start from zero.
  static inline std::atomic<int32_t> count{0};
  static inline std::atomic<int> locks{0};
  static inline std::atomic<int> unlocks{0};
  static inline std::atomic<int> idleSignals{0};
  static int32_t Lock() {
    ++locks;
    return ++count;
  }
  static int32_t Unlock() {
    ++unlocks;
    // The decision uses the value returned by the decrement, not a second read, so with several
    // threads only the release that reached zero signals idle.
    const int32_t left = --count;
    if (left == 0) ++idleSignals;
    return left;
  }
  static int32_t Count() { return count; }
};

TEST(ComObjectTest, TheModuleLockReachesTheInstalledHooksUpToTheLastRelease) {
  // Static storage keeps the table alive for as long as it is installed.
  static const ModuleLockHooks hooks = {&ServerModule::Lock, &ServerModule::Unlock, &ServerModule::Count};
  const int32_t plain = ModuleLockCount();
  // Installed before the first widget and removed after the last one is gone, so every lock is
  // given back to the counter that took it.
  SetModuleLockHooks(&hooks);
  ITestWidget* first = TestWidget::Make();
  ITestWidget* second = TestWidget::Make();
  // The count now comes from the hooks, which started at zero, and no longer from the built-in
  // counter.
  EXPECT_EQ(ModuleLockCount(), 2);
  EXPECT_EQ(ServerModule::locks, 2);
  first->Release();
  // One widget is still alive, so the count fell from 2 to 1 and nothing is idle yet.
  EXPECT_EQ(ServerModule::idleSignals, 0);
  second->Release();
  EXPECT_EQ(ServerModule::unlocks, 2);
  EXPECT_EQ(ServerModule::count, 0);
  EXPECT_EQ(ServerModule::idleSignals, 1) << "the last release reaches the module";
  SetModuleLockHooks(nullptr);
  EXPECT_EQ(ModuleLockCount(), plain);
}

}  // namespace
}  // namespace Toveld
