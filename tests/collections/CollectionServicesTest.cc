// The process-wide services of the collections: jobs still queued or
// running when they go finish first, with the language processors in place.
#include "collections/CollectionServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "collections/filters/SearchFilters.h"
#include "platform/sync/Event.h"
#include "runtime/FSDirectory.h"
#include "runtime/ThreadInfo.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

// A job that waits at a gate shared with its siblings, then looks for the
// language processors, as a collection's last flush does when it tokenizes.
class TokenizingJob {
 public:
  explicit TokenizingJob(Event& gate) : gate_(gate), job_(MakeThreadInfo(this, &TokenizingJob::Run)) {}
  const Ref<ThreadInfoImplBase>& Job() const { return job_; }
  bool WaitStarted() { return started_.Wait(kTestWaitMs); }
  bool ran() const { return ran_; }
  bool sawProcessors() const { return sawProcessors_; }

 private:
  void Run() {
    started_.Set();
    gate_.Wait();
    sawProcessors_ = LanguageProcessorTable::Get(0) != nullptr;
    ran_ = true;
  }

  Event& gate_;
  Event started_{EventReset::Manual};
  std::atomic<bool> ran_{false};
  std::atomic<bool> sawProcessors_{false};
  Ref<ThreadInfoImplBase> job_;
};

TEST(CollectionServicesTest, JobsQueuedOrRunningAtTheEndFinishWithTheLanguageProcessorsInPlace) {
  ScopedServerTree server;
  ASSERT_EQ(LanguageProcessorTable::Get(0), nullptr) << "another table would hide the services' own";
  const WString binPath = WidenLatin1(server.BinDir());
  Ref<Directory> bin = MakeFSDirectory(binPath, false);
  auto services = std::make_unique<CollectionServices>(*bin, binPath);

  Event gate(EventReset::Manual);
  TokenizingJob first(gate), second(gate), third(gate);
  services->Pool().AddJob(first.Job());
  services->Pool().AddJob(second.Job());
  ASSERT_TRUE(first.WaitStarted());
  services->Pool().AddJob(third.Job());

  TestThread shutdown([&] { services.reset(); });
  // Long enough for the shutdown to reach the pool before the jobs go on.
  EXPECT_FALSE(shutdown.WaitDone(200)) << "the services went while jobs still ran";
  gate.Set();
  ASSERT_TRUE(shutdown.WaitDone());
  for (TokenizingJob* job : {&first, &second, &third}) {
    EXPECT_TRUE(job->ran()) << "a queued job was dropped";
    EXPECT_TRUE(job->sawProcessors()) << "the language processors went before a job";
  }
  EXPECT_EQ(LanguageProcessorTable::Get(0), nullptr);
}

TEST(CollectionServicesTest, InstallTheFilterRegistryForTheirLifetime) {
  ScopedServerTree server;
  const WString binPath = WidenLatin1(server.BinDir());
  Ref<Directory> bin = MakeFSDirectory(binPath, false);
  SearchFilterSource* const before = SetSearchFilterSource(nullptr);
  {
    CollectionServices services(*bin, binPath);
    SearchFilterSource* const installed = SetSearchFilterSource(nullptr);
    EXPECT_EQ(installed, &SearchFilters::Instance());
    SetSearchFilterSource(installed);
  }
  EXPECT_EQ(SetSearchFilterSource(before), nullptr);
}

}  // namespace
}  // namespace Toveld
