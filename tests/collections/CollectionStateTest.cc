// A collection's states and uses: the transitions of CollectionState, the
// first use's model load, the use pattern of the collection's operations
// on a disabled collection, and uses mixed with state changes from many
// threads.
#include <atomic>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "collections/CollectionState.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

// The calls a table row can make. Acquire and Release move the user count; Close, Disable and
// Enable ask for a change of status, which waits as pending when users are inside.
enum class Event { Acquire, Release, Close, Disable, Enable };

// One row of the table: the setup events are replayed on a fresh state, then `event` is applied
// once, and the status, the user count and the answer are compared with the last three fields.
struct Transition {
  const char* name;
  // Events that bring a new (closed, unused) state to the row's start.
  std::vector<Event> setup;
  Event event;
  CollectionStatus after;
  // A refused Acquire must leave this as it was: the row "use while disable pending" starts with
  // one user and still expects 1.
  int32_t usersAfter;
  // The status Close, Disable and Enable report; the error code Acquire
  // raises (kNoError when it raises none).
  int32_t answer;
};

// The result has two meanings. For Close, Disable and Enable it is what the call reports, which by
// the table is the status before the call; for Acquire and Release it is the status read
// afterwards.
CollectionStatus Apply(CollectionState& state, Event event) {
  switch (event) {
    case Event::Acquire:
      state.Acquire();
      break;
    case Event::Release:
      state.Release();
      break;
    case Event::Close:
      return state.Close();
    case Event::Disable:
      return state.Disable();
    case Event::Enable:
      return state.Enable();
  }
  return state.GetStatus();
}

// COLLECTION_IN_USE means open, not occupied: the last Release of an open collection leaves it in
// use with 0 users. After {Acquire, Close} the same Release takes COLLECTION_CLOSE_PENDING to
// COLLECTION_CLOSED. Enabling during a pending disable gives COLLECTION_CLOSED although one user
// is still inside.
TEST(CollectionStateTest, EveryTransitionOfTheTable) {
  using enum Event;
  const Transition transitions[] = {
      {"first use", {}, Acquire, COLLECTION_IN_USE, 1, kNoError},
      {"use while in use", {Acquire}, Acquire, COLLECTION_IN_USE, 2, kNoError},
      {"use while close pending", {Acquire, Close}, Acquire, COLLECTION_CLOSE_PENDING, 2, kNoError},
      {"use while disabled", {Acquire, Disable, Release}, Acquire, COLLECTION_DISABLED, 0, kErrorCollectionDisabled},
      {"use while disable pending", {Acquire, Disable}, Acquire, COLLECTION_DISABLE_PENDING, 1, kErrorCollectionDisabled},
      {"last user leaves a pending close", {Acquire, Close}, Release, COLLECTION_CLOSED, 0, kNoError},
      {"last user leaves a pending disable", {Acquire, Disable}, Release, COLLECTION_DISABLED, 0, kNoError},
      {"a user leaves, one stays", {Acquire, Acquire, Close}, Release, COLLECTION_CLOSE_PENDING, 1, kNoError},
      {"last user leaves an open collection", {Acquire}, Release, COLLECTION_IN_USE, 0, kNoError},
      {"close in use", {Acquire}, Close, COLLECTION_CLOSE_PENDING, 1, COLLECTION_IN_USE},
      {"close unused but open", {Acquire, Release}, Close, COLLECTION_CLOSED, 0, COLLECTION_IN_USE},
      {"close closed", {}, Close, COLLECTION_CLOSED, 0, COLLECTION_CLOSED},
      {"close disable pending", {Acquire, Disable}, Close, COLLECTION_DISABLE_PENDING, 1, COLLECTION_DISABLE_PENDING},
      {"close disabled", {Acquire, Disable, Release}, Close, COLLECTION_DISABLED, 0, COLLECTION_DISABLED},
      {"disable closed", {}, Disable, COLLECTION_DISABLED, 0, COLLECTION_CLOSED},
      {"disable unused but open", {Acquire, Release}, Disable, COLLECTION_DISABLED, 0, COLLECTION_IN_USE},
      {"disable close pending", {Acquire, Close}, Disable, COLLECTION_DISABLE_PENDING, 1, COLLECTION_CLOSE_PENDING},
      {"disable disabled", {Acquire, Disable, Release}, Disable, COLLECTION_DISABLED, 0, COLLECTION_DISABLED},
      {"enable disabled", {Acquire, Disable, Release}, Enable, COLLECTION_CLOSED, 0, COLLECTION_DISABLED},
      {"enable disable pending", {Acquire, Disable}, Enable, COLLECTION_CLOSED, 1, COLLECTION_DISABLE_PENDING},
      {"enable in use", {Acquire}, Enable, COLLECTION_IN_USE, 1, COLLECTION_IN_USE},
  };
  for (const Transition& t : transitions) {
    SCOPED_TRACE(t.name);
    int loads = 0;
    CollectionState state(u"News", [&] { ++loads; });
    // Nothing catches an error here, so a setup may hold only events that succeed: an Acquire
    // placed after a Disable would throw out of the test.
    for (Event e : t.setup) Apply(state, e);
    int32_t answer = kNoError;
    // Acquire answers by raising, so its error is turned into a code; a Release has no answer to
    // compare and leaves kNoError, as its rows expect.
    if (t.event == Acquire) {
      answer = ErrorCodeOf([&] { Apply(state, t.event); });
    } else if (t.event != Release) {
      answer = Apply(state, t.event);
    } else {
      Apply(state, t.event);
    }
    EXPECT_EQ(answer, t.answer);
    EXPECT_EQ(state.GetStatus(), t.after);
    EXPECT_EQ(state.GetUsers(), t.usersAfter);
  }
}

// The model is read when a use finds the state closed, not at each use. Two Acquires give one
// load; once the pending close has completed, the next Acquire gives the second, and the use after
// an immediate close the third.
TEST(CollectionStateTest, TheModelIsReadAtEachFirstUseAndAFailedReadDisables) {
  int loads = 0;
  bool fail = false;
  // Both variables are captured by reference, so setting `fail` later makes the next load of this
  // same state throw.
  CollectionState state(u"News", [&] {
    ++loads;
    if (fail) throw std::runtime_error("bad model");
  });
  state.Acquire();
  state.Acquire();
  // With two users inside this close stays pending; the second Release below completes it.
  state.Close();
  state.Release();
  state.Release();
  EXPECT_EQ(loads, 1);
  // Closed again: the next use reads the model again.
  state.Acquire();
  state.Release();
  EXPECT_EQ(loads, 2);

  // A close with no user inside takes effect at once: the next use reads
  // the model again.
  state.Close();
  EXPECT_EQ(state.GetStatus(), COLLECTION_CLOSED);
  state.Acquire();
  state.Release();
  EXPECT_EQ(loads, 3);
  // The state must be closed before the failing use: an open one would not read the model, and
  // `fail` would have no effect.
  state.Close();
  fail = true;
  CapturingLogSink log;
  LogSinkScope scope(&log);
  // The loader's own exception reaches the caller. The failed use is not counted, and the state
  // ends disabled rather than closed.
  EXPECT_THROW(state.Acquire(), std::runtime_error);
  EXPECT_EQ(state.GetStatus(), COLLECTION_DISABLED);
  EXPECT_EQ(state.GetUsers(), 0);
  EXPECT_TRUE(log.Has(2, "Collection News couldn't be opened"));
}

class CollectionUseTest : public CollectionFixture {};

TEST_F(CollectionUseTest, ADisabledCollectionRefusesItsOperationsAndTakesNoUse) {
  Ref<CollectionImpl> c = Open(u"News");
  CapturingLogSink mine;
  LogSinkScope scope(&mine);

  // Disabled with a user still inside: the operation is refused, the
  // user's pending disable stays pending, and the thread's sink is back.
  c->Acquire();
  c->DisableCollection();
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { c->Flush(false); }, &message), kErrorCollectionDisabled);
  EXPECT_NE(message.find(u"News"), WString::npos);
  EXPECT_EQ(GetThreadLogSink(), &mine);
  // The one user is the test's own Acquire; the refused Flush added none.
  EXPECT_EQ(c->GetUsers(), 1);
  EXPECT_EQ(c->GetStatus(), COLLECTION_DISABLE_PENDING);
  c->Release();
  EXPECT_EQ(c->GetStatus(), COLLECTION_DISABLED);

  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"AddDocument", [&] { Add(*c, MakeDocument(u"text", u"http://a/")); }},
      {"RemoveDocument", [&] { c->RemoveDocument(u"http://a/"); }},
      {"Optimize", [&] { c->Optimize(false); }},
      {"GetNumberOfDocuments", [&] { c->GetNumberOfDocuments(99); }},
      {"PurgeCollection", [&] { c->PurgeCollection(); }},
      {"GetDocumentsWithAttribute", [&] { c->GetDocumentsWithAttribute(u"__url", u""); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorCodeOf(operation), kErrorCollectionDisabled);
    // A use left behind by a refusal would keep a later close or disable pending, so the count is
    // checked after each operation.
    EXPECT_EQ(c->GetUsers(), 0);
  }

  EXPECT_EQ(c->EnableCollection(), COLLECTION_DISABLED);
  // Enabling left the collection closed. Flush takes a use of its own, which opens it, and gives
  // it back: in use, with no users.
  c->Flush(false);
  EXPECT_EQ(c->GetStatus(), COLLECTION_IN_USE);
  EXPECT_EQ(c->GetUsers(), 0);
}

TEST_F(CollectionUseTest, CloseTakesEffectWhenTheLastUserLeaves) {
  Ref<CollectionImpl> c = Open();
  c->Acquire();
  c->Acquire();
  EXPECT_EQ(c->CloseCollection(), COLLECTION_IN_USE);
  // A pending close still admits uses. The flush comes and goes beside the two held uses, so its
  // end does not complete the close.
  c->Flush(false);
  c->Release();
  EXPECT_EQ(c->GetStatus(), COLLECTION_CLOSE_PENDING);
  c->Release();
  EXPECT_EQ(c->GetStatus(), COLLECTION_CLOSED);
}

class CollectionUseStress : public CollectionFixture {};

TEST_F(CollectionUseStress, UsesMixedWithStateChangesKeepTheCountConsistent) {
  Ref<CollectionImpl> c = Open();
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Seeds start at 1 because this generator treats a seed of 0 as 1, which would give two
      // threads the same sequence.
      std::minstd_rand random(static_cast<unsigned>(t + 1));
      int held = 0;
      for (int round = 0; round < kRounds; ++round) {
        switch (random() % 6) {
          case 0:
          case 1:
            if (ErrorCodeOf([&] { c->Acquire(); }) == kNoError) {
              ++held;
            } else {
              ++refused;
            }
            break;
          case 2:
            // A thread gives back only uses it took itself; otherwise the check below could fail
            // for another thread.
            if (held > 0) {
              c->Release();
              --held;
            }
            break;
          case 3:
            c->DisableCollection();
            break;
          case 4:
            c->EnableCollection();
            break;
          case 5:
            c->CloseCollection();
            break;
        }
        // Other threads can add to the count but not take away this thread's uses, so the total is
        // at least `held` at any moment.
        EXPECT_GE(c->GetUsers(), held);
      }
      for (; held > 0; --held) c->Release();
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(c->GetUsers(), 0);
  // The last state change depends on how the threads interleaved, and a collection left disabled
  // would refuse the Acquire below.
  c->EnableCollection();
  c->Acquire();
  c->Release();
  EXPECT_EQ(c->GetUsers(), 0);
}

}  // namespace
}  // namespace Toveld::Testing
