// How many searches run at once: the limit, waiting and letting the next
// one in.
#include "search/SearchAdmission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Toveld {
namespace {

int32_t One() { return 1; }

TEST(SearchAdmissionTest, ASecondSearchWaitsUntilTheFirstLeaves) {
  SearchAdmission admission;
  std::atomic<bool> leave{false};
  std::thread first([&] {
    // The ticket holds the only place until the lambda returns, so this search counts as running
    // while it spins on leave.
    const SearchAdmission::Ticket ticket = admission.Enter(One);
    while (!leave) std::this_thread::yield();
  });
  while (admission.Running() == 0) std::this_thread::yield();
  std::atomic<bool> admitted{false};
  // Started only once Running() is above 0, so the single place is already taken and this Enter
  // has to wait.
  std::thread second([&] {
    const SearchAdmission::Ticket ticket = admission.Enter(One);
    admitted = true;
  });
  while (admission.Waiting() == 0) std::this_thread::yield();
  EXPECT_FALSE(admitted);
  EXPECT_EQ(admission.Running(), 1);
  leave = true;
  first.join();
  second.join();
  EXPECT_TRUE(admitted);
  EXPECT_EQ(admission.Running(), 0);
  EXPECT_EQ(admission.Waiting(), 0);
}

TEST(SearchAdmissionTest, EachCallerReadsTheLimitAndBelowOneMeansOne) {
  SearchAdmission admission;
  {
    const SearchAdmission::Ticket a = admission.Enter([] { return 2; });
    const SearchAdmission::Ticket b = admission.Enter([] { return 2; });
    EXPECT_EQ(admission.Running(), 2);
  }
  // The end of the block gave back a and b, so nothing runs here; a limit of 0 taken literally
  // would keep this Enter waiting with no search left to end.
  const SearchAdmission::Ticket c = admission.Enter([] { return 0; });
  EXPECT_EQ(admission.Running(), 1);
}

}  // namespace
}  // namespace Toveld
