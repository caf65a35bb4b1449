/*
 * Checks when counted objects die, by having each test object add one to a counter in its
 * destructor. Some cases manage the object with Ref and also read its count; the last one calls
 * Release on bare interface pointers. Plain and atomic counts, a virtual base and classes with one
 * or two interfaces are covered.
 */
#include "runtime/Ref.h"

#include <gtest/gtest.h>

namespace Toveld {
namespace {

struct Tracked : Referable<int> {
  // `deaths` must outlive the object, since the destructor writes through it. A child passed in is
  // held by the `child` reference and goes when its parent does.
  explicit Tracked(int* deaths, Tracked* child = nullptr) : deaths(deaths), child(child) {}
  ~Tracked() override { ++*deaths; }
  int* deaths;
  Ref<Tracked> child;
};

TEST(RefTest, FirstReferenceOwnsAndLastDestroys) {
  int deaths = 0;
  {
    Ref<Tracked> a(new Tracked(&deaths));
    EXPECT_EQ(a->ReferenceCount(), 1);
    Ref<Tracked> b = a;
    EXPECT_EQ(a->ReferenceCount(), 2);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(RefTest, SelfAssignmentKeepsTheCount) {
  int deaths = 0;
  Ref<Tracked> a(new Tracked(&deaths));
  Ref<Tracked>& alias = a;
  // The alias makes this a self-assignment. Releasing the old object before counting the new one
  // would take the count from 1 to 0 and destroy it.
  a = alias;
  a = a.get();
  EXPECT_EQ(a->ReferenceCount(), 1);
  EXPECT_EQ(deaths, 0);
}

TEST(RefTest, AssigningAnObjectReachableOnlyThroughTheOldOneKeepsItAlive) {
  int deaths = 0;
  Ref<Tracked> a(new Tracked(&deaths, new Tracked(&deaths)));
  // A bare pointer adds no count, so the parent still holds the child's single reference.
  Tracked* child = a->child.get();
  a = child;  // the child gains its reference before its parent dies
  // One death is the parent's; the child lives on through `a`.
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(a.get(), child);
  EXPECT_EQ(a->ReferenceCount(), 1);
  a = nullptr;
  EXPECT_EQ(deaths, 2);
}

struct SharedTracked : Referable<AtomicCounter> {
  explicit SharedTracked(int* deaths) : deaths(deaths) {}
  ~SharedTracked() override { ++*deaths; }
  int* deaths;
};

TEST(RefTest, InterlockedCountDestroysOnce) {
  int deaths = 0;
  {
    Ref<SharedTracked> a(new SharedTracked(&deaths));
    // Moving hands the reference over without counting it, so two Ref destructors run here but
    // only one has something to release.
    Ref<SharedTracked> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b->ReferenceCount(), 1);
  }
  EXPECT_EQ(deaths, 1);
}

// A counted base reached through a virtual base holds one count.
struct Stream : Referable<int> {};
struct PositionStream : virtual Stream {
  explicit PositionStream(int* deaths) : deaths(deaths) {}
  ~PositionStream() override { ++*deaths; }
  int* deaths;
};

TEST(RefTest, CountsThroughAVirtualBase) {
  int deaths = 0;
  {
    Ref<PositionStream> p(new PositionStream(&deaths));
    Ref<Stream> s = p;
    EXPECT_EQ(s->ReferenceCount(), 2);
  }
  EXPECT_EQ(deaths, 1);
}

class IFirst : public Interface {
 public:
  virtual int First() = 0;
};
class ISecond : public Interface {
 public:
  virtual int Second() = 0;
};

class TwoFaced : public InterfaceImpl2<IFirst, ISecond> {
 public:
  explicit TwoFaced(int* deaths) : deaths_(deaths) {}
  ~TwoFaced() override { ++*deaths_; }
  int First() override { return 1; }
  int Second() override { return 2; }

 private:
  int* deaths_;
};

class OneFaced : public InterfaceImpl<IFirst> {
 public:
  explicit OneFaced(int* deaths) : deaths_(deaths) {}
  ~OneFaced() override { ++*deaths_; }
  int First() override { return 1; }

 private:
  int* deaths_;
};

TEST(RefTest, ReleaseThroughEitherFaceDeletesOnce) {
  int deaths = 0;
  // No Ref takes part: a single Release on a new object must delete it, even through the second
  // interface.
  ISecond* second = new TwoFaced(&deaths);
  EXPECT_EQ(second->Second(), 2);
  second->Release();
  EXPECT_EQ(deaths, 1);

  IFirst* first = new TwoFaced(&deaths);
  first->Release();
  EXPECT_EQ(deaths, 2);

  IFirst* single = new OneFaced(&deaths);
  single->Release();
  EXPECT_EQ(deaths, 3);
}

}  // namespace
}  // namespace Toveld
