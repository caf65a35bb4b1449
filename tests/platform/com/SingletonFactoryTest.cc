/*
 * Checks a class factory that makes its object at the first CreateInstance, not when the factory
 * itself is made, and answers later calls from that first outcome, be it an object or a failure.
 * The factory keeps the object alive until it is released itself, while the module lock count
 * rises only as long as a client holds the object. The tests watch this through counters and a
 * flag that are static, so their state carries over from one test to the next.
 */
#include "platform/com/SingletonFactory.h"

#include <gtest/gtest.h>

#include <new>

#include "platform/com/ComPtr.h"
#include "platform/com/ModuleLock.h"
#include "platform/com/ToveldGuids.h"
#include "tests/platform/com/TestWidget.h"

namespace Toveld {
namespace {

// A widget whose making fails while `refuse` is set.
class RefusingWidget : public TestWidget {
 public:
  static inline bool refuse = false;

 protected:
  // The exception leaves the constructor inside CreateInstance, and the factory has to turn it
  // into E_OUTOFMEMORY, as no caller here catches it.
  RefusingWidget() {
    if (refuse) throw std::bad_alloc();
  }
};

ComPtr<IClassFactory> MakeFactory() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(SingletonFactory<TestWidget>::Create(factory.Out()), S_OK);
  return factory;
}

TEST(SingletonFactoryTest, EveryClientGetsTheOneObjectAndNoAggregate) {
  ComPtr<IClassFactory> factory = MakeFactory();
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, nullptr), E_POINTER);
  ComPtr<ITestWidget> outer(TestWidget::Make());
  // Starts non-null, so the check below shows that the refused call clears the out pointer.
  void* aggregated = &outer;
  EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(aggregated, nullptr);

  ComPtr<ITestWidget> first, second;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, first.OutVoid()), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, second.OutVoid()), S_OK);
  EXPECT_EQ(first.get(), second.get());
  ComPtr<ITestWidget> unknown;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IServer, unknown.OutVoid()), E_NOINTERFACE);
}

TEST(SingletonFactoryTest, AFailedCreationIsEveryLaterAnswer) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(SingletonFactory<RefusingWidget>::Create(factory.Out()), S_OK);
  RefusingWidget::refuse = true;
  ComPtr<ITestWidget> widget;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, widget.OutVoid()), E_OUTOFMEMORY);
  // From here the constructor would no longer throw, so a second E_OUTOFMEMORY shows that the
  // factory did not try again.
  RefusingWidget::refuse = false;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, widget.OutVoid()), E_OUTOFMEMORY);
  EXPECT_FALSE(widget);
}

TEST(SingletonFactoryTest, TheObjectLocksTheModuleOnlyWhileAClientHoldsIt) {
  // Both counters are shared by the whole process, so the test compares against their starting
  // values. The lock count goes from base to base + 1 for the first client, stays there for the
  // second, and returns to base when the last one lets go.
  const int32_t base = ModuleLockCount();
  const int destroyedBefore = TestWidget::destroyed;
  ComPtr<IClassFactory> factory = MakeFactory();
  EXPECT_EQ(ModuleLockCount(), base);
  {
    ComPtr<ITestWidget> first, second;
    factory->CreateInstance(nullptr, IID_ITestWidget, first.OutVoid());
    EXPECT_EQ(ModuleLockCount(), base + 1);
    factory->CreateInstance(nullptr, IID_ITestWidget, second.OutVoid());
    EXPECT_EQ(ModuleLockCount(), base + 1);
    first.Reset();
    EXPECT_EQ(ModuleLockCount(), base + 1);
  }
  EXPECT_EQ(ModuleLockCount(), base);
  EXPECT_EQ(TestWidget::destroyed, destroyedBefore);  // the factory keeps it
  factory.Reset();
  EXPECT_EQ(TestWidget::destroyed, destroyedBefore + 1);
  EXPECT_EQ(ModuleLockCount(), base);
}

}  // namespace
}  // namespace Toveld
