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
#include "tests/support/TestThread.h"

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
    calls.push_back(flag ? u"two:" + WString(numbers.size(), u'n') : u"");
  }
  void Throw(int kind) {
    if (kind == 0) throw ServerRuntimeError(7);
    if (kind == 1) throw std::runtime_error("disk on fire");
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
    temporary = u"changed afterwards";
  }
  std::vector<int> numbers{5, 6};
  jobs.push_back(MakeThreadInfo(&target, &Target::Two, numbers, true));
  jobs.push_back(MakeThreadInfo(&Join, WString(u"a"), WString(u"b")));
  for (auto& job : jobs) {
    EXPECT_FALSE(job->event.Wait(0));
    RunJob(*job);
    EXPECT_TRUE(job->event.Wait(0));
  }
  EXPECT_EQ(target.calls, (std::vector<WString>{u"none", u"xxx", u"stored copy", u"two:nnn"}));
  EXPECT_EQ(numbers, (std::vector<int>{5, 6}));
  EXPECT_EQ(Joined, u"a+b");
}

TEST(ThreadInfoTest, AThrowingJobIsLoggedOnceAndStillSetsItsEvent) {
  Target target;
  testing::internal::CaptureStderr();
  for (int kind = 0; kind < 3; ++kind) {
    Ref<ThreadInfoImplBase> job = MakeThreadInfo(&target, &Target::Throw, kind);
    RunJob(*job);
    EXPECT_TRUE(job->event.Wait(0));
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "Job ended by error 7: \n"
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
    StartJobThread(Ref<ThreadInfoImplBase>(job));
    ASSERT_TRUE(job->event.Wait(kTestWaitMs));
    EXPECT_TRUE(job->ran);
  }
  // The thread drops its reference after setting the event.
  for (int i = 0; i < 2000 && destroyed == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(destroyed, 1);
}

class Recorder : public Thread {
 public:
  void Run(void* argument) override {
    static_cast<Event*>(argument)->Set();
    throw std::runtime_error("thread failed");  // caught and logged by the thread
  }
};

TEST(ThreadInfoTest, ThreadRunsWithItsArgumentOnEachStart) {
  Recorder recorder;
  Event first(EventReset::Manual);
  Event second(EventReset::Manual);
  recorder.Start(&first);
  recorder.Start(&second);
  EXPECT_TRUE(first.Wait(kTestWaitMs));
  EXPECT_TRUE(second.Wait(kTestWaitMs));
}

}  // namespace
}  // namespace Toveld
