/*
 * Keeps timed jobs in a heap and starts their work from a single loop. AddJob and RemoveJob change
 * the heap under lock_ and signal wake_, so that Run looks at the top job again; a due job goes
 * through RunTopJob to StartWork. A second lock, workLock_, covers just the count of running work,
 * so finishing work never contends for the job heap.
 */
#include "crawlers/schedule/Scheduler.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/schedule/ScheduleTimes.h"

namespace Toveld {
namespace {

// The longest single wait (about 12.4 days): also the wait with no jobs,
// and within the 32-bit milliseconds a wait takes.
constexpr int64_t kLongestWaitSeconds = 1073741;

ProcessWide<Scheduler> instance;

// Heap order: the earliest next run time at the top.
bool RunsLater(const ScheduledJob& a, const ScheduledJob& b) { return a.nextRunTime > b.nextRunTime; }

uint32_t WaitMilliseconds(int64_t seconds) {
  return static_cast<uint32_t>(std::min(seconds, kLongestWaitSeconds) * 1000);
}

}  // namespace

Scheduler& Scheduler::Instance() { return instance.Get(); }

void Scheduler::Destroy() { instance.Destroy(); }

Scheduler::Scheduler() : Scheduler([] { return static_cast<int64_t>(time(nullptr)); }) {}

// The thread starts in the body because thread_ is declared before workLock_ and runningWork_:
// started from the initializer list, Run could reach them before they are constructed.
Scheduler::Scheduler(Clock clock) : clock_(std::move(clock)) { thread_ = std::thread([this] { Run(); }); }

Scheduler::~Scheduler() {
  {
    MutexGuard guard(lock_);
    stop_ = true;
    wake_.Signal();
  }
  // The join comes first: once the loop has ended nothing can raise runningWork_ again, so the
  // zero awaited below is final.
  thread_.join();
  std::unique_lock guard(workLock_);
  workEnded_.wait(guard, [this] { return runningWork_ == 0; });
}

int32_t Scheduler::AddJob(ScheduledJob& job) {
  ComputeFirstRun(job, static_cast<time_t>(clock_()));
  MutexGuard guard(lock_);
  job.jobId = nextId_++;
  jobs_.push_back(job);
  std::push_heap(jobs_.begin(), jobs_.end(), RunsLater);
  wake_.Signal();
  return job.jobId;
}

void Scheduler::RemoveJob(int32_t jobId) {
  MutexGuard guard(lock_);
  const auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const ScheduledJob& j) { return j.jobId == jobId; });
  if (found == jobs_.end()) return;
  jobs_.erase(found);
  // Erasing from the middle shifts the later elements and breaks the heap order, so the heap is
  // rebuilt whole.
  std::make_heap(jobs_.begin(), jobs_.end(), RunsLater);
  wake_.Signal();
}

void Scheduler::ReplaceWork(int32_t jobId, Ref<ThreadInfoImplBase> work) {
  MutexGuard guard(lock_);
  for (ScheduledJob& job : jobs_) {
    // The run time is unchanged, so the heap needs no repair and the loop no signal. Work already
    // started keeps its own reference to the old item.
    if (job.jobId == jobId) job.work = std::move(work);
  }
}

int32_t Scheduler::GetNextRunTime(int32_t jobId) {
  MutexGuard guard(lock_);
  for (const ScheduledJob& job : jobs_) {
    if (job.jobId == jobId) return job.nextRunTime;
  }
  return 0;
}

void Scheduler::Run() {
  MutexGuard guard(lock_);
  while (!stop_) {
    if (jobs_.empty()) {
      wake_.Wait(lock_, WaitMilliseconds(kLongestWaitSeconds));
      continue;
    }
    const int64_t due = jobs_.front().nextRunTime - clock_();
    if (due > 0) {
      wake_.Wait(lock_, WaitMilliseconds(due));
      continue;
    }
    RunTopJob();
  }
}

void Scheduler::RunTopJob() {
  std::pop_heap(jobs_.begin(), jobs_.end(), RunsLater);
  ScheduledJob job = std::move(jobs_.back());
  jobs_.pop_back();
  if (job.work) StartWork(job.work);
  if (job.interval > 0) {
    // The step counts from the planned time, not from the clock, so delays do not add up. With a
    // run planned at 1000, an interval of 60 and the clock at 1130, the job runs for 1000, 1060
    // and 1120 in a row and then waits for 1180.
    job.nextRunTime = static_cast<int32_t>(std::min<int64_t>(int64_t{job.nextRunTime} + job.interval, INT32_MAX));
  } else if (job.interval == kNoInterval && job.kind == kScheduleMonthly) {
    job.nextRunTime = NextMonthlyRun(job.nextRunTime);
  } else {
    return;  // runs once: dropped with its work item
  }
  jobs_.push_back(std::move(job));
  std::push_heap(jobs_.begin(), jobs_.end(), RunsLater);
}

void Scheduler::StartWork(Ref<ThreadInfoImplBase> work) {
  {
    std::lock_guard guard(workLock_);
    // Counted before the thread exists; counted inside it, the destructor could see zero while a
    // thread was still about to begin.
    ++runningWork_;
  }
  std::thread([this, work] {
    RunJob(*work);
    std::lock_guard guard(workLock_);
    if (--runningWork_ == 0) workEnded_.notify_all();
  }).detach();
}

}  // namespace Toveld
