// The web crawl's URL queue: order, spilling to "URLQueue.tmp" and reusing
// its places, dropped entries and failures of the file.
#include "crawlers/web/UrlQueue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/CountingDirectory.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::CountingDirectory;
using Testing::ErrorCodeOf;
using Testing::Fault;
using Testing::FaultyDirectory;

const WString kQueueFile = u"URLQueue.tmp";

QueueEntry Known(uint64_t fingerprint) {
  QueueEntry entry;
  entry.kind = QueueEntry::kKnownPage;
  entry.fingerprint = fingerprint;
  return entry;
}

QueueEntry New(std::string url, int32_t hops) {
  QueueEntry entry;
  entry.kind = QueueEntry::kNewPage;
  entry.url = std::move(url);
  entry.hops = hops;
  return entry;
}

// The bytes an entry takes in a block.
size_t SizeOf(const QueueEntry& entry) { return entry.kind == QueueEntry::kKnownPage ? 13 : 11 + entry.url.size(); }

// The i-th entry of a mixed sequence: both kinds, URLs of 0 to 400 bytes,
// fingerprints with the high bit set.
QueueEntry Mixed(int i) {
  if (i % 3 == 0) return Known(0x8000000000000000ull + static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull);
  return New("http://site.example/" + std::string(static_cast<size_t>(i * 7919 % 381), 'a' + i % 26) + "/" +
                 std::to_string(i),
             i % 50);
}

void ExpectSame(const QueueEntry& actual, const QueueEntry& expected, int i) {
  ASSERT_EQ(actual.kind, expected.kind) << i;
  if (expected.kind == QueueEntry::kKnownPage) {
    EXPECT_EQ(actual.fingerprint, expected.fingerprint) << i;
  } else {
    EXPECT_EQ(actual.url, expected.url) << i;
    EXPECT_EQ(actual.hops, expected.hops) << i;
  }
}

// Pops the front entry after checking it against the model's.
void PopAndCheck(UrlQueue& queue, std::deque<QueueEntry>& model, int i) {
  ASSERT_FALSE(queue.IsEmpty()) << i;
  ExpectSame(queue.Front(), model.front(), i);
  queue.Pop();
  model.pop_front();
}

TEST(UrlQueue, OneEntryNeverTouchesTheFile) {
  Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
  Ref<CountingDirectory> counting = MakeRef<CountingDirectory>(faulty);
  UrlQueue queue(counting);
  counting->ResetCounts();
  faulty->ResetCounts();
  EXPECT_TRUE(queue.IsEmpty());
  for (int round = 0; round < 3; ++round) {
    queue.Push(New("http://a.example/", 4));
    ASSERT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.Front().url, "http://a.example/");
    EXPECT_EQ(queue.Front().hops, 4);
    queue.Pop();
    EXPECT_TRUE(queue.IsEmpty());
  }
  EXPECT_EQ(faulty->Count(Fault::Write), 0);
  EXPECT_EQ(counting->Reads(), 0);
}

// A hundred thousand entries in waves of pushes and pops: every one comes
// back in order, and the spill file holds no more places than blocks ever
// waited at once.
TEST(UrlQueue, ManyEntriesComeBackInPushOrderInABoundedFile) {
  TempFolder folder;
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  UrlQueue queue(dir);
  std::deque<QueueEntry> model;
  size_t queuedBytes = 0;
  size_t mostQueuedBytes = 0;
  size_t largestEntry = 0;
  constexpr int kTotal = 100000;
  int pushed = 0;
  int popped = 0;
  for (int wave = 0; pushed < kTotal; ++wave) {
    const int pushes = std::min(kTotal - pushed, 3000 + wave % 4 * 1000);
    for (int i = 0; i < pushes; ++i, ++pushed) {
      QueueEntry entry = Mixed(pushed);
      queuedBytes += SizeOf(entry);
      largestEntry = std::max(largestEntry, SizeOf(entry));
      queue.Push(entry);
      model.push_back(std::move(entry));
    }
    mostQueuedBytes = std::max(mostQueuedBytes, queuedBytes);
    const int pops = static_cast<int>(model.size()) - 1500 * (wave % 3);
    for (int i = 0; i < pops; ++i, ++popped) {
      queuedBytes -= SizeOf(model.front());
      PopAndCheck(queue, model, popped);
    }
  }
  while (!model.empty()) PopAndCheck(queue, model, popped++);
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(popped, kTotal);

  // A spilled block holds more than a block less the largest entry, all of
  // it still queued; places are taken only when none is free.
  const uint64_t length = dir->FileLength(kQueueFile);
  const uint64_t mostWaiting = mostQueuedBytes / (UrlQueue::kBlockSize - largestEntry);
  EXPECT_GT(length, 0u);
  EXPECT_EQ(length % UrlQueue::kBlockSize, 0u);
  EXPECT_LE(length, mostWaiting * UrlQueue::kBlockSize);
}

// Pushes and pops that never fill a block: the read block runs out with no
// block waiting, and the write block is swapped in, again and again.
TEST(UrlQueue, InterleavedPushesAndPopsAcrossTheBlockSwap) {
  Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
  UrlQueue queue(faulty);
  std::deque<QueueEntry> model;
  int next = 0;
  int popped = 0;
  for (int round = 0; round < 300; ++round) {
    for (int i = 0; i < 1 + round % 5; ++i, ++next) {
      QueueEntry entry = next % 2 == 0 ? Known(static_cast<uint64_t>(next)) : New("http://s/" + std::to_string(next), next % 9);
      queue.Push(entry);
      model.push_back(std::move(entry));
    }
    for (int i = 0; i < 1 + round % 6 && !model.empty(); ++i) PopAndCheck(queue, model, popped++);
    EXPECT_EQ(queue.IsEmpty(), model.empty());
  }
  while (!model.empty()) PopAndCheck(queue, model, popped++);
  EXPECT_EQ(faulty->Count(Fault::Write), 0);
}

TEST(UrlQueue, AnEntryOfABlockOrMoreIsDropped) {
  struct Case {
    size_t urlBytes;
    bool kept;
  };
  const Case cases[] = {{9988, true}, {9989, false}, {65536 + 20, false}};
  for (const Case& c : cases) {
    TempFolder folder;
    UrlQueue queue(MakeFSDirectory(folder.WidePath(), false));
    std::vector<QueueEntry> pushed = {New("http://first.example/", 0), Known(7), New("http://before.example/", 1),
                                      New(std::string(c.urlBytes, 'u'), 2), New("http://after.example/", 3),
                                      Known(9)};
    for (const QueueEntry& entry : pushed) queue.Push(entry);
    if (!c.kept) pushed.erase(pushed.begin() + 3);
    for (size_t i = 0; i < pushed.size(); ++i) {
      ASSERT_FALSE(queue.IsEmpty()) << c.urlBytes;
      ExpectSame(queue.Front(), pushed[i], static_cast<int>(i));
      queue.Pop();
    }
    EXPECT_TRUE(queue.IsEmpty()) << c.urlBytes;
  }
}

TEST(UrlQueue, TheFileGoesWithTheQueue) {
  TempFolder folder;
  Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
  {
    UrlQueue queue(dir);
    for (int i = 0; i < 3000; ++i) queue.Push(Known(static_cast<uint64_t>(i)));
    EXPECT_GT(dir->FileLength(kQueueFile), 0u);
  }
  EXPECT_FALSE(dir->FileExists(kQueueFile));
}

TEST(UrlQueue, FailuresOfTheFileRaise) {
  // A folder that is gone: the file cannot be made.
  {
    TempFolder folder;
    Ref<Directory> dir = MakeFSDirectory(folder.WidePath(), false);
    ASSERT_EQ(::rmdir(folder.path().c_str()), 0);
    EXPECT_EQ(ErrorCodeOf([&] { UrlQueue queue(dir); }), kErrorOpenOrCreateFile);
  }
  // A block that cannot be spilled: the entry is not queued, the ones
  // before it stay.
  {
    Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
    UrlQueue queue(faulty);
    int pushed = 0;
    faulty->FailAt(Fault::Write, 1, kQueueFile);
    int32_t code = Testing::kNoError;
    while (code == Testing::kNoError) code = ErrorCodeOf([&] { queue.Push(Known(static_cast<uint64_t>(pushed++))); });
    EXPECT_EQ(code, kErrorWriteBytes);
    faulty->Heal();
    for (int i = 0; i < pushed - 1; ++i) {
      ASSERT_FALSE(queue.IsEmpty());
      EXPECT_EQ(queue.Front().fingerprint, static_cast<uint64_t>(i));
      queue.Pop();
    }
    EXPECT_TRUE(queue.IsEmpty());
  }
  // A spilled block that cannot be read back: nothing is handed out from it.
  {
    TempFolder folder;
    UrlQueue queue(MakeFSDirectory(folder.WidePath(), false));
    for (int i = 0; i < 2000; ++i) queue.Push(Known(static_cast<uint64_t>(i) + 1));
    ASSERT_EQ(::truncate(folder.Child("URLQueue.tmp").c_str(), 0), 0);
    int popped = 0;
    int32_t code = Testing::kNoError;
    while (code == Testing::kNoError && popped < 2000) {
      EXPECT_EQ(queue.Front().fingerprint, static_cast<uint64_t>(popped) + 1);
      code = ErrorCodeOf([&] { queue.Pop(); });
      if (code == Testing::kNoError) ++popped;
    }
    EXPECT_EQ(code, kErrorReadBytes);
    EXPECT_EQ(ErrorCodeOf([&] { queue.Pop(); }), kErrorReadBytes);
    EXPECT_EQ(queue.Front().fingerprint, static_cast<uint64_t>(popped) + 1);
  }
}

}  // namespace
}  // namespace Toveld
