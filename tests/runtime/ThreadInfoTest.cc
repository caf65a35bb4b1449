/*
 * Checks how a function call is packed into a job, run, and reported when it throws.
 * MakeThreadInfo binds a function with its arguments, RunJob runs the job on the test's own
 * thread, and StartJobThread runs one on a new thread. In all three cases the job's event tells
 * the waiter that the job is over, even when the function threw. The tests that expect log lines
 * put a ScopedServerTree in place first, so that the lines land in a temporary log they can
 * compare whole. The last test covers Thread itself, started twice with different arguments.
 */
#include "runtime/ThreadInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ServerRuntimeError.h"
#include "runtime/Thread.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TestThread.h"
#include "tests/support/ThreadProbe.h"

namespace Toveld {
namespace {

struct Target {
  void NoArgument() { calls.push_back(u"none"); }
  bool ByValue(int n) {
    calls.push_back(WString(static_cast<size_t>(n), u'x'));
    return true;
  }
  void ByReference(const WString& text) { calls.push_back(text); }
  void Two(std::vector<int>& numbers, bool flag) {
    numbers.push_back(1);  // the job's own copy
    // The count of n's shows the size the job saw: the stored 5 and 6 plus the pushed 1 give
    // "two:nnn".
    calls.push_back(flag ? u"two:" + WString(numbers.size(), u'n') : u"");
  }
  void Throw(int kind) {
    if (kind == 0) throw ServerRuntimeError(7);
    if (kind == 1) throw std::runtime_error("disk on fire");
    // An int is not a std::exception, so this takes the path for unknown exceptions.
    throw kind;
  }
  std::vector<WString> calls;
};

WString Joined;
void Join(const WString& a, WString b) { Joined = a + u"+" + b; }

TEST(ThreadInfoTest, JobsCallTheirFunctionWithStoredArgumentsAndSetTheEvent) {
  Target target;
  std::vector<Ref<ThreadInfoImplBase>> jobs;
  jobs.push_back(MakeThreadInfo(&target, &Target::NoArgument));
  jobs.push_back(MakeThreadInfo(&target, &Target::ByValue, 3));
  {
    WString temporary = u"stored copy";
    jobs.push_back(MakeThreadInfo(&target, &Target::ByReference, temporary));
    // The job was made from the old text and runs only after this variable is gone, so a stored
    // reference would not yield "stored copy".
    temporary = u"changed afterwards";
  }
  std::vector<int> numbers{5, 6};
  jobs.push_back(MakeThreadInfo(&target, &Target::Two, numbers, true));
  jobs.push_back(MakeThreadInfo(&Join, WString(u"a"), WString(u"b")));
  for (auto& job : jobs) {
    // A wait of 0 only polls: the event must still be unset before the job runs and set as soon as
    // RunJob returns.
    EXPECT_FALSE(job->event.Wait(0));
    RunJob(*job);
    EXPECT_TRUE(job->event.Wait(0));
  }
  EXPECT_EQ(target.calls, (std::vector<WString>{u"none", u"xxx", u"stored copy", u"two:nnn"}));
  EXPECT_EQ(numbers, (std::vector<int>{5, 6}));
  EXPECT_EQ(Joined, u"a+b");
}

TEST(ThreadInfoTest, AThrowingJobIsLoggedOnceAndStillSetsItsEvent) {
  ScopedServerTree server;
  Target target;
  for (int kind = 0; kind < 3; ++kind) {
    Ref<ThreadInfoImplBase> job = MakeThreadInfo(&target, &Target::Throw, kind);
    RunJob(*job);
    EXPECT_TRUE(job->event.Wait(0));
  }
  const std::string log = server.GeneralLogLines();
  // The error's message comes from the catalogue, whatever it holds.
  const size_t firstEnd = log.find('\n');
  ASSERT_NE(firstEnd, std::string::npos);
  EXPECT_TRUE(log.starts_with("Job ended by error 7: ")) << log;
  EXPECT_EQ(log.substr(firstEnd + 1),
            "Job ended by exception: disk on fire\n"
            "Job ended by an unknown exception\n");
}

// Counts its own destruction, to see when the last reference went.
struct CountedJob : ThreadInfoImplBase {
  explicit CountedJob(std::atomic<int>& destroyed) : destroyed(destroyed) {}
  ~CountedJob() override { ++destroyed; }
  void Run() override { ran = true; }
  std::atomic<int>& destroyed;
  std::atomic<bool> ran{false};
};

TEST(ThreadInfoTest, StartJobThreadRunsTheJobAndDropsItsReference) {
  std::atomic<int> destroyed{0};
  {
    Ref<CountedJob> job(new CountedJob(destroyed));
    // The thread gets a reference of its own, while the local one keeps the job readable until the
    // block ends. The count can therefore reach 1 only after both are gone.
    StartJobThread(Ref<ThreadInfoImplBase>(job));
    ASSERT_TRUE(job->event.Wait(kTestWaitMs));
    EXPECT_TRUE(job->ran);
  }
  // The thread drops its reference after setting the event.
  for (int i = 0; i < 2000 && destroyed == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(destroyed, 1);
}

struct Started {
  ThreadProbe probe;
  Event running{EventReset::Manual};
};

class Thrower : public Thread {
 public:
  void Run(void* argument) override {
    auto* started = static_cast<Started*>(argument);
    // The probe is told first, so that a test which has seen the running event can already wait
    // for this thread's end.
    started->probe.Arrive();
    started->running.Set();
    throw std::runtime_error("thread failed");
  }
};

TEST(ThreadInfoTest, ThreadRunsWithItsArgumentOnEachStartAndLogsWhatItThrows) {
  ScopedServerTree server;
  Thrower thrower;
  Started first;
  Started second;
  EXPECT_TRUE(thrower.Start(&first));
  EXPECT_TRUE(thrower.Start(&second));
  // The log is read only after both threads have ended, because each line is written after Run has
  // thrown.
  const bool ran = first.running.Wait(kTestWaitMs) && second.running.Wait(kTestWaitMs);
  const bool ended = first.probe.WaitUntilEnded() && second.probe.WaitUntilEnded();
  const std::string log = server.GeneralLogLines();
  ASSERT_TRUE(ran);
  ASSERT_TRUE(ended);
  // Both lines are the same, so it does not matter which thread logs first.
  EXPECT_EQ(log, "Thread ended by exception: thread failed\nThread ended by exception: thread failed\n");
}

}  // namespace
}  // namespace Toveld
