// A collection deleted while other threads add to it and search it: each
// thread gets the deleted collection's error once the delete has passed,
// and nothing of the deleted collection reaches the folder of the one made
// there afterwards under the same name.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "runtime/Text.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

class CollectionDeleteStress : public CollectionFixture {};

TEST_F(CollectionDeleteStress, UsesRacingTheDeleteNeverReachTheSuccessor) {
  Ref<CollectionImpl> old = Open();
  constexpr int kThreads = 4;
  std::atomic<int> added{0};
  std::atomic<int> ended{0};
  // Adds and searches until the collection refuses; false on another error.
  const auto use = [&](int t) {
    for (int i = 0;; ++i) {
      const WString url = u"http://old/" + WidenLatin1(std::to_string(t) + "/" + std::to_string(i));
      Document* document = MakeDocument(u"Old text number.", url);
      int32_t answer = -1;
      const int32_t error = ErrorCodeOf([&] { answer = old->AddDocument(document); });
      if (answer != 0) document->Release();
      if (error != kNoError) return error == kErrorCollectionDeleted;
      ++added;
      QueryRequest request;
      request.query = u"old";
      SearchResultSet results;
      const int32_t searched = ErrorCodeOf([&] { old->Search(request, 1, 10, results); });
      if (searched != kNoError) return searched == kErrorCollectionDeleted;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      EXPECT_TRUE(use(t));
      ++ended;
    });
  }
  while (added < 40 && ended == 0) std::this_thread::yield();
  old->DeleteCollection();

  Ref<CollectionImpl> successor = Open();
  Add(*successor, MakeDocument(u"New text.", u"http://new/1"));
  successor->Flush(false);
  for (std::thread& thread : threads) thread.join();
  old = nullptr;
  successor = nullptr;
  EXPECT_EQ(Open()->GetNumberOfDocuments(99), 1);
}

}  // namespace
}  // namespace Toveld::Testing
