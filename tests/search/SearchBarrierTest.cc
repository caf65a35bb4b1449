// The partitions of one search meeting at the barrier: every meeting waits
// for every partner, the merge sees what each wrote before it arrived, the
// partners see what the merge wrote, and a partner that left or a merge
// that fails blocks nobody.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "search/SearchBarrier.h"
#include "search/SearchRecords.h"

namespace Toveld::Testing {
namespace {

struct Meeting {
  explicit Meeting(int32_t partitions) : records(std::make_unique<SearchParameters[]>(partitions)) {
    for (int32_t k = 0; k < partitions; ++k) {
      records[k].partitionCount = partitions;
      records[k].partitionNumber = k;
      records[k].barrier = &barrier;
    }
  }

  SearchBarrier barrier;
  std::unique_ptr<SearchParameters[]> records;
};

// Each partition writes its meeting number before it arrives; partition 0's
// merge checks every record and writes the sum into each; each partner
// checks the sum after its release. A partner released early, or a merge
// run before the last arrival, sees another meeting's numbers.
TEST(SearchBarrierStress, ManyMeetingsInARowKeepEveryWriteInItsMeeting) {
  constexpr int32_t kPartitions = 4;
  constexpr int32_t kMeetings = 300;
  Meeting meeting(kPartitions);
  meeting.barrier.BeginPass();
  std::vector<int32_t> partnerErrors(kPartitions, 0);
  int32_t mergeErrors = 0;
  const auto run = [&](int32_t k) {
    SearchParameters& p = meeting.records[k];
    for (int32_t m = 1; m <= kMeetings; ++m) {
      p.hitCount = m;
      meeting.barrier.Meet(p, [&] {
        int32_t sum = 0;
        for (int32_t j = 0; j < kPartitions; ++j) {
          if (meeting.records[j].hitCount != m) ++mergeErrors;
          sum += meeting.records[j].hitCount;
        }
        for (int32_t j = 0; j < kPartitions; ++j) meeting.records[j].candidates = sum;
      });
      if (p.candidates != kPartitions * m) ++partnerErrors[k];
    }
  };
  std::vector<std::thread> partners;
  for (int32_t k = 1; k < kPartitions; ++k) partners.emplace_back(run, k);
  run(0);
  for (std::thread& t : partners) t.join();
  EXPECT_EQ(mergeErrors, 0);
  EXPECT_EQ(partnerErrors, std::vector<int32_t>(kPartitions, 0));
  for (int32_t k = 0; k < kPartitions; ++k) EXPECT_EQ(meeting.records[k].barriersPassed, kMeetings);
}

// A partner that left counts as present at every meeting of its pass, also
// when it leaves while partition 0 already waits; the next pass waits for
// it again.
TEST(SearchBarrierStress, ALeftPartnerIsPresentOnlyForItsPass) {
  Meeting meeting(3);
  SearchParameters& first = meeting.records[0];
  SearchParameters& left = meeting.records[2];
  meeting.barrier.BeginPass();
  left.hitCount = 5;
  std::thread partner([&] {
    for (int32_t m = 0; m < 2; ++m) meeting.barrier.Meet(meeting.records[1], [] {});
  });
  std::thread leaver([&] { meeting.barrier.Leave(left); });
  for (int32_t m = 0; m < 2; ++m) meeting.barrier.Meet(first, [] {});
  partner.join();
  leaver.join();
  EXPECT_TRUE(left.failed);
  EXPECT_EQ(left.hitCount, 0);
  EXPECT_EQ(left.barriersPassed, 0);
  EXPECT_EQ(first.barriersPassed, 2);

  meeting.barrier.BeginPass();
  std::vector<std::thread> partners;
  for (int32_t k = 1; k < 3; ++k) {
    partners.emplace_back([&, k] {
      meeting.records[k].hitCount = 10 + k;
      meeting.barrier.Meet(meeting.records[k], [] {});
    });
  }
  int32_t seen = 0;
  meeting.barrier.Meet(first, [&] { seen = meeting.records[1].hitCount + meeting.records[2].hitCount; });
  for (std::thread& t : partners) t.join();
  EXPECT_EQ(seen, 23);
}

TEST(SearchBarrierTest, AFailingMergeReleasesThePartnersAndRaisesToPartitionZero) {
  Meeting meeting(2);
  meeting.barrier.BeginPass();
  std::thread partner([&] {
    for (int32_t m = 0; m < 2; ++m) meeting.barrier.Meet(meeting.records[1], [] {});
  });
  EXPECT_THROW(meeting.barrier.Meet(meeting.records[0], [] { throw std::runtime_error("merge"); }),
               std::runtime_error);
  meeting.barrier.Meet(meeting.records[0], [] {});
  partner.join();
  EXPECT_EQ(meeting.records[0].barriersPassed, 2);
  EXPECT_EQ(meeting.records[1].barriersPassed, 2);
}

// At a pass's last meeting the partners go on without waiting for the
// merge: here partition 0 only arrives after both partners have ended.
TEST(SearchBarrierTest, AtTheLastMeetingThePartnersDoNotWaitForTheRelease) {
  Meeting meeting(3);
  meeting.barrier.BeginPass();
  std::vector<std::thread> partners;
  for (int32_t k = 1; k < 3; ++k) {
    partners.emplace_back([&, k] {
      meeting.records[k].hitCount = k;
      meeting.barrier.Meet(meeting.records[k], [] {});
      meeting.barrier.MeetLast(meeting.records[k], [] {});
    });
  }
  meeting.barrier.Meet(meeting.records[0], [] {});
  for (std::thread& t : partners) t.join();
  int32_t seen = 0;
  meeting.barrier.MeetLast(meeting.records[0], [&] { seen = meeting.records[1].hitCount + meeting.records[2].hitCount; });
  EXPECT_EQ(seen, 3);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(meeting.records[k].barriersPassed, 2);
}

TEST(SearchBarrierTest, OnePartitionMeetsNobody) {
  Meeting meeting(1);
  meeting.barrier.BeginPass();
  bool merged = false;
  meeting.barrier.Meet(meeting.records[0], [&] { merged = true; });
  EXPECT_TRUE(merged);
  EXPECT_EQ(meeting.records[0].barriersPassed, 1);
}

}  // namespace
}  // namespace Toveld::Testing
