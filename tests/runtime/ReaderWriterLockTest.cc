/*
 * Runs one lock between the test's own thread and helper threads, and judges who got in, and when,
 * from the names they leave in a shared journal. A helper that is meant to queue reports to its
 * probe just before it asks for the lock. The test moves on only after the probe has seen it
 * blocked, so the order of arrival is settled before a hold is given up. Where a thread must stay
 * out, a short wait for its end has to fail. The cases cover waiting writers, re-entrant reads,
 * reads under the write lock and the change from writing to reading.
 */
#include "runtime/ReaderWriterLock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/sync/Event.h"
#include "tests/support/TestThread.h"
#include "tests/support/ThreadProbe.h"

namespace Toveld {
namespace {

// The order in which threads got a lock.
class Journal {
 public:
  // Helpers call this while they hold the lock under test. Several readers can hold that at once,
  // so the journal needs a mutex of its own.
  void Add(std::string what) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(what));
  }
  // Returns a copy made under the mutex, so the caller can compare it without holding anything.
  std::vector<std::string> Entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Takes a read lock, notes it and holds it until `release` is set. Made
// only while nobody writes: it is holding once constructed.
struct HeldReader {
  HeldReader(ReaderWriterLock& lock, Journal& journal, std::string name)
      : thread([&, name] {
          lock.ReadLock();
          journal.Add(name);
          holding.Set();
          release.Wait();
          lock.ReadUnlock();
        }) {
    // Without this wait, a writer started next could reach the lock first, and the test would no
    // longer begin with a reader inside.
    holding.Wait(kTestWaitMs);
  }
  // Lets the thread finish when a failed ASSERT leaves the test before `release` was set. Setting
  // it a second time does no harm.
  ~HeldReader() { release.Set(); }
  Event holding{EventReset::Manual};
  Event release{EventReset::Manual};
  // Declared after both events: members are built in this order and destroyed in reverse, so the
  // events exist for as long as the thread uses them.
  TestThread thread;
};

// Takes the write lock, notes it and releases it at once.
struct Writer {
  // `name` is copied into the lambda because the thread may still be queued for the lock after the
  // constructor has returned and its parameter is gone.
  Writer(ReaderWriterLock& lock, Journal& journal, std::string name)
      : thread([&, name] {
          // Comes right before the lock request, so a thread seen blocked after this point is
          // waiting for the lock.
          probe.Arrive();
          WriteGuard guard(lock);
          journal.Add(name);
        }) {}
  ThreadProbe probe;
  TestThread thread;
};

// Takes a read lock, notes it and releases it at once.
struct Reader {
  Reader(ReaderWriterLock& lock, Journal& journal, std::string name)
      : thread([&, name] {
          probe.Arrive();
          ReadGuard guard(lock);
          journal.Add(name);
        }) {}
  ThreadProbe probe;
  TestThread thread;
};

using Entries = std::vector<std::string>;

TEST(ReaderWriterLockTest, WriterWaitsForReadersAndHoldsOffNewReaders) {
  ReaderWriterLock lock;
  Journal journal;
  HeldReader r1(lock, journal, "r1");
  HeldReader r2(lock, journal, "r2");
  Writer w(lock, journal, "w");
  // The writer must be queued before r3 starts; otherwise r3 could rightly join the two readers.
  ASSERT_TRUE(w.probe.WaitUntilBlocked());
  Reader r3(lock, journal, "r3");
  ASSERT_TRUE(r3.probe.WaitUntilBlocked()) << "a reader passed a waiting writer";

  r1.release.Set();
  ASSERT_TRUE(r1.thread.WaitDone());
  // Two reads were held and one is released, so r2 alone must still keep the writer out.
  EXPECT_FALSE(w.thread.WaitDone(30)) << "the writer got in while a reader held the lock";
  r2.release.Set();
  ASSERT_TRUE(w.thread.WaitDone());
  ASSERT_TRUE(r3.thread.WaitDone());
  const Entries entries = journal.Entries();
  ASSERT_EQ(entries.size(), 4u);
  // The first two entries are the held readers. What matters is the rest: the writer goes ahead of
  // r3, which asked later.
  EXPECT_EQ(Entries(entries.begin() + 2, entries.end()), (Entries{"w", "r3"}));
}

TEST(ReaderWriterLockTest, QueuedWritersRunBeforeAWaitingReader) {
  ReaderWriterLock lock;
  Journal journal;
  HeldReader holder(lock, journal, "holder");
  // Both writers leave the same name, so the expected journal does not depend on which of them
  // goes first.
  Writer w1(lock, journal, "w");
  ASSERT_TRUE(w1.probe.WaitUntilBlocked());
  Writer w2(lock, journal, "w");
  ASSERT_TRUE(w2.probe.WaitUntilBlocked());
  Reader reader(lock, journal, "r");
  ASSERT_TRUE(reader.probe.WaitUntilBlocked());
  holder.release.Set();
  // Waiting for the reader is enough: it must come last, so by then both writers have left their
  // entries.
  ASSERT_TRUE(reader.thread.WaitDone());
  EXPECT_EQ(journal.Entries(), (Entries{"holder", "w", "w", "r"}));
}

TEST(ReaderWriterLockTest, ReadsReenterPastAWaitingWriter) {
  ReaderWriterLock lock;
  Journal journal;
  lock.ReadLock();
  Writer w(lock, journal, "w");
  ASSERT_TRUE(w.probe.WaitUntilBlocked());
  lock.ReadLock();  // would wait for the writer, which waits for us, if not re-entrant
  lock.ReadUnlock();
  // Two reads were taken and one released, so this thread still holds the lock once and the writer
  // must wait.
  EXPECT_FALSE(w.thread.WaitDone(30));
  lock.ReadUnlock();
  EXPECT_TRUE(w.thread.WaitDone());
}

TEST(ReaderWriterLockTest, WriteHolderReadsWithoutHandingOver) {
  ReaderWriterLock lock;
  Journal journal;
  lock.WriteLock();
  Writer w(lock, journal, "w");
  ASSERT_TRUE(w.probe.WaitUntilBlocked());
  {
    // Both guards end with this block while the write lock stays held, so the read count returns
    // to zero under a writer.
    ReadGuard nested(lock);
    ReadGuard nestedAgain(lock);
  }
  EXPECT_FALSE(w.thread.WaitDone(30)) << "releasing the holder's reads handed the lock over";
  // Noted before the unlock, so an entry from the writer ahead of this one would mean it got in
  // too early.
  journal.Add("holder");
  lock.WriteUnlock();
  ASSERT_TRUE(w.thread.WaitDone());
  EXPECT_EQ(journal.Entries(), (Entries{"holder", "w"}));
}

// A thread's reads of one lock do not let it past the writer of another.
TEST(ReaderWriterLockTest, ReadDepthIsPerLock) {
  ReaderWriterLock a;
  ReaderWriterLock b;
  Journal journal;
  b.WriteLock();
  ThreadProbe probe;
  TestThread reader([&] {
    // Gives the thread a read depth of 1 on `a`. If depth were counted per thread alone, the
    // request for `b` would pass for a re-entry and skip the wait.
    ReadGuard onA(a);
    probe.Arrive();
    ReadGuard onB(b);
    journal.Add("reader");
  });
  ASSERT_TRUE(probe.WaitUntilBlocked()) << "a read of A let the thread into B under B's writer";
  journal.Add("writer");
  b.WriteUnlock();
  ASSERT_TRUE(reader.WaitDone());
  EXPECT_EQ(journal.Entries(), (Entries{"writer", "reader"}));
}

TEST(ReaderWriterLockTest, WriteToReadKeepsAWaitingWriterOutUntilTheLastRead) {
  ReaderWriterLock lock;
  Journal journal;
  lock.WriteLock();
  Writer w(lock, journal, "w");
  ASSERT_TRUE(w.probe.WaitUntilBlocked());
  // The write hold becomes one read. The pair below takes the depth from 1 to 2 and back to 1, so
  // the writer stays out until the last unlock.
  lock.WriteToRead();
  lock.ReadLock();
  lock.ReadUnlock();
  EXPECT_FALSE(w.thread.WaitDone(30));
  journal.Add("reads");
  lock.ReadUnlock();
  ASSERT_TRUE(w.thread.WaitDone());
  EXPECT_EQ(journal.Entries(), (Entries{"reads", "w"}));
}

TEST(ReaderWriterLockTest, WriteToReadLetsWaitingReadersInAtOnce) {
  ReaderWriterLock lock;
  Journal journal;
  lock.WriteLock();
  Reader r(lock, journal, "r");
  ASSERT_TRUE(r.probe.WaitUntilBlocked());
  // This thread keeps a read from here on, so the reader can finish only by sharing the lock with
  // it.
  lock.WriteToRead();
  ASSERT_TRUE(r.thread.WaitDone()) << "the reader waited although only reads are held";
  lock.ReadUnlock();
  EXPECT_EQ(journal.Entries(), (Entries{"r"}));
}

// The holder's own reads taken under the write lock stay counted once each:
// after all of them are released the lock is free.
TEST(ReaderWriterLockTest, WriteToReadWithNestedReadsReleasesFully) {
  ReaderWriterLock lock;
  Journal journal;
  lock.WriteLock();
  lock.ReadLock();
  lock.ReadLock();
  // The two nested reads plus the one the write hold turns into make three, hence the three
  // unlocks below.
  lock.WriteToRead();
  lock.ReadUnlock();
  lock.ReadUnlock();
  lock.ReadUnlock();
  Writer w(lock, journal, "w");
  ASSERT_TRUE(w.thread.WaitDone()) << "a read count was left behind";
  // A read after the writer shows that the writer left nothing behind either.
  Reader r(lock, journal, "r");
  ASSERT_TRUE(r.thread.WaitDone());
  EXPECT_EQ(journal.Entries(), (Entries{"w", "r"}));
}

}  // namespace
}  // namespace Toveld
