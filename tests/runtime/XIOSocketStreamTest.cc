// Request streams and the connection pool against an in-process listener on
// 127.0.0.1. Every wait is bounded: the pool's waits are short and the
// listener gives up on a silent client.
#include "runtime/XIOSocketStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ServerRuntimeError.h"
#include "runtime/SocketPool.h"
#include "tests/support/LoopbackListener.h"

namespace {

using namespace std::chrono_literals;
using Toveld::ServerRuntimeError;
using Toveld::SocketPool;
using Toveld::WString;
using Toveld::Testing::LoopbackConnection;
using Toveld::Testing::LoopbackListener;
using Request = LoopbackConnection::Request;

constexpr char16_t kHost[] = u"127.0.0.1";

// Runs `call`; the code and message of the ServerRuntimeError it raised.
struct Raised {
  // Code 0 is also the starting value, so tests look at `raised` to tell an error from a call that
  // returned normally.
  int32_t code = 0;
  WString message;
  bool raised = false;
};
// Catches ServerRuntimeError alone; another exception passes through and fails the test.
Raised ErrorOf(const std::function<void()>& call) {
  Raised r;
  try {
    call();
  } catch (const ServerRuntimeError& e) {
    r = {e.code, e.message, true};
  }
  return r;
}

// Polls about once a millisecond for up to 5 seconds. The condition is tried before the deadline,
// so one that already holds returns at once, and a timeout returns false rather than failing the
// test itself.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Answers every request (with `arguments` argument words) through `reply`
// until the client leaves.
LoopbackListener::Handler Serve(size_t arguments,
                                std::function<void(LoopbackConnection&, const Request&)> reply) {
  // Both values are captured by copy, because the handler runs after Serve has returned.
  return [arguments, reply](LoopbackConnection& connection) {
    Request request;
    while (connection.ReadRequest(arguments, request)) reply(connection, request);
  };
}

// Replies with status 4 and the index of the connection.
void ReplyIndex(LoopbackConnection& c, const Request&) {
  // Indexes count from 0 in the order of acceptance, so the result word tells a test which
  // connection served it: 0 again means reuse, 1 means that a second one was opened.
  c.WriteWords({4, static_cast<uint32_t>(c.index())});
}

// The test framework builds a new fixture for each test, so the pool starts empty and its size
// counts just the connections of that test.
class XIOSocketStreamTest : public ::testing::Test {
 protected:
  // Error templates outlive the fixture, so one inserted by a test would otherwise shape the
  // messages of later tests.
  void TearDown() override { Toveld::ClearErrorTemplatesForTesting(); }

  // One manager request without arguments whose reply holds one word.
  uint32_t ExchangeForWord(int port, uint32_t code = 1) {
    // The stream gives its connection back when it is destroyed. Reading the single word reaches
    // the end of the reply, which lets the next exchange reuse the connection; an error from
    // ReadReply leaves through the same destructor and goes on to the caller.
    Util::XIOSocketStream stream(kHost, port, 0, 0, code, pool_);
    stream.ReadReply();
    uint32_t word = 0;
    EXPECT_TRUE(stream.ReadU32(word));
    return word;
  }

  SocketPool pool_{Toveld::SocketWaits{2s, 2s, 1}};
};

TEST_F(XIOSocketStreamTest, RequestsGoOutAsHeaderWordsThenArguments) {
  std::mutex lock;
  std::vector<std::string> seen;
  LoopbackListener listener([&](LoopbackConnection& c) {
    // The sizes follow from the three requests below: 8 header words and a 4-byte string make 36
    // bytes, 6 words make 24, and 8 words make 32. Reading exact sizes keeps the handler
    // independent of the request parser, but a change to a request must change its size here too.
    for (size_t size : {36, 24, 32}) {
      std::string bytes(size, '\0');
      if (!c.ReadExact(bytes.data(), size)) return;
      {
        // The handler runs beside the test body, which reads the same vector at the end.
        std::lock_guard guard(lock);
        seen.push_back(bytes);
      }
      c.WriteWords({4, 0});
    }
  });
  {
    Util::XIOSocketStream stream(kHost, listener.port(), 1, 7, 40, pool_);
    EXPECT_TRUE(stream.WriteString(u"x"));
    stream.ReadReply();
    uint32_t word = 1;
    EXPECT_TRUE(stream.ReadU32(word));
    EXPECT_EQ(word, 0u);
  }
  EXPECT_EQ(ExchangeForWord(listener.port(), 7), 0u);
  {
    Util::XIOSocketStream stream(kHost, listener.port(), 2, 9, 7, pool_);
    stream.ReadReply();
    uint32_t word = 1;
    EXPECT_TRUE(stream.ReadU32(word));
  }
  auto words = [](std::initializer_list<uint32_t> list) {
    std::string s;
    for (uint32_t w : list) {
      const uint32_t n = htonl(w);
      s.append(reinterpret_cast<const char*>(&n), 4);
    }
    return s;
  };
  std::lock_guard guard(lock);
  ASSERT_EQ(seen.size(), 3u);
  // The header starts with 1, 0 and the first number given to the stream. A 1 introduces the
  // second number, a 2 introduces the request code and a 3 closes the header, so (1, 7, 40)
  // becomes 1 0 1 1 7 2 40 3. The string is filled with zero bytes to a whole word.
  EXPECT_EQ(seen[0], words({1, 0, 1, 1, 7, 2, 40, 3}) + std::string("x\0\0\0", 4));
  // With both numbers 0 the pair for the second number is left out, which makes this header two
  // words shorter.
  EXPECT_EQ(seen[1], words({1, 0, 0, 2, 7, 3}));
  EXPECT_EQ(seen[2], words({1, 0, 2, 1, 9, 2, 7, 3}));
  // Each stream was read to its end and destroyed before the next began, so one connection carried
  // all three.
  EXPECT_EQ(listener.accepted(), 1);
}

TEST_F(XIOSocketStreamTest, LongRequestAndReplyCrossTheBuffers) {
  constexpr size_t kWords = 1000;
  LoopbackListener listener(Serve(kWords, [](LoopbackConnection& c, const Request& r) {
    // Status and results are collected in network byte order and written in one call: 1001 words,
    // or 4004 bytes. Tripling each argument makes a lost, repeated or misplaced word show up at
    // its position.
    std::vector<uint32_t> reply{htonl(4)};
    for (uint32_t w : r.arguments) reply.push_back(htonl(w * 3));
    c.Write(reply.data(), reply.size() * 4);
    c.WriteString("done \xC3\xA9");
  }));
  // The second round starts right after the first reply's string, so it also shows that the string
  // was consumed to its last byte.
  for (int round = 0; round < 2; ++round) {
    Util::XIOSocketStream stream(kHost, listener.port(), 1, 5, 20, pool_);
    for (uint32_t i = 0; i < kWords; ++i) ASSERT_TRUE(stream.WriteU32(i));
    stream.ReadReply();
    for (uint32_t i = 0; i < kWords; ++i) {
      uint32_t w = 0;
      ASSERT_TRUE(stream.ReadU32(w));
      ASSERT_EQ(w, i * 3);
    }
    WString text;
    EXPECT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text, u"done \u00E9");
  }
  EXPECT_EQ(listener.accepted(), 1);
}

TEST_F(XIOSocketStreamTest, PeerErrorCarriesItsCodeAndTextAndKeepsTheConnection) {
  // The percent signs check that the peer's text is passed on as it is and not treated as a
  // template, and the last two bytes check that it is decoded as UTF-8.
  const std::string text = "Collection \"%s\" is 100% gone %d \xC3\xA9";
  LoopbackListener listener(Serve(0, [&](LoopbackConnection& c, const Request& r) {
    if (r.code == 1) {
      ReplyIndex(c, r);
      return;
    }
    // Status 5 announces an error: its code comes next, then its text.
    c.WriteWords({5, 12});
    c.WriteString(text);
  }));
  const Raised e = ErrorOf([&] { ExchangeForWord(listener.port(), 2); });
  EXPECT_TRUE(e.raised);
  EXPECT_EQ(e.code, 12);
  EXPECT_EQ(e.message, u"Collection \"%s\" is 100% gone %d \u00E9");
  EXPECT_EQ(ExchangeForWord(listener.port()), 0u);  // same connection, at a reply boundary
  EXPECT_EQ(listener.accepted(), 1);
}

TEST_F(XIOSocketStreamTest, MalformedStatusOrPeerError31ClosesTheConnection) {
  // The request code picks the reply: 6 and 7 are malformed statuses
  // followed by a word that must never reach a later request; 5 is the
  // peer's own error 31.
  LoopbackListener listener(Serve(0, [](LoopbackConnection& c, const Request& r) {
    if (r.code == 5) {
      c.WriteWords({5, 31});
      c.WriteString("closed on purpose");
    } else if (r.code != 1) {
      c.WriteWords({r.code, 0xBAD});
    } else {
      ReplyIndex(c, r);
    }
  }));
  // Counts the connections opened so far, so it is also the index of the next one. Code 6 fails on
  // connection 0 and the following exchange reads 1; code 7 then fails on connection 1 and the
  // following exchange reads 2. After four codes five have been accepted.
  int connections = 1;
  for (uint32_t code : {6u, 7u, 0u, 5u}) {
    SCOPED_TRACE(code);
    const Raised e = ErrorOf([&] { ExchangeForWord(listener.port(), code); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, 31);
    if (code == 5) {
      EXPECT_EQ(e.message, u"closed on purpose");
    }
    // The next exchange runs on a new connection and reads its own reply.
    EXPECT_EQ(ExchangeForWord(listener.port()), static_cast<uint32_t>(connections));
    ++connections;
    EXPECT_EQ(listener.accepted(), connections);
  }
  // The four closed connections have left the pool; just the latest remains.
  EXPECT_EQ(pool_.Size(), 1u);
}

TEST_F(XIOSocketStreamTest, ReplySplitInsideWordsIsReassembled) {
  LoopbackListener listener(Serve(0, [](LoopbackConnection& c, const Request&) {
    // Six bytes hold the whole status word 4 and the first half of the result. The bytes 0 and
    // 0x2A follow in separate writes and complete 0x0000002A, which is 42. The pauses make it
    // likely that the client receives the pieces one by one.
    const char first[] = {0, 0, 0, 4, 0, 0};
    c.Write(first, sizeof first);
    std::this_thread::sleep_for(20ms);
    c.Write("\0", 1);
    std::this_thread::sleep_for(20ms);
    c.Write("\x2A", 1);
  }));
  EXPECT_EQ(ExchangeForWord(listener.port()), 42u);
  EXPECT_EQ(ExchangeForWord(listener.port()), 42u);
  EXPECT_EQ(listener.accepted(), 1);
}

TEST_F(XIOSocketStreamTest, PeerClosingMidReplyRaises33) {
  // The lengths are given because the texts contain zero bytes, at which a plain literal would
  // end.
  const std::vector<std::string> partialReplies = {
      std::string("\0\0\0\4\0\0", 6),  // inside the result word
      std::string("\0\0\0\4", 4),      // before the result word
      std::string(),                   // before the status
  };
  for (const std::string& partial : partialReplies) {
    SCOPED_TRACE(partial.size());
    // The handler refers to `partial`, which is sound because the listener is destroyed at the end
    // of the same iteration.
    LoopbackListener listener(Serve(0, [&](LoopbackConnection& c, const Request&) {
      c.Write(partial.data(), partial.size());
      c.Close();
    }));
    const Raised e = ErrorOf([&] { ExchangeForWord(listener.port()); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, 33);
  }
}

TEST_F(XIOSocketStreamTest, SimultaneousExchangesUseTwoConnectionsAndTheFirstIsReusedAfter) {
  LoopbackListener listener(Serve(0, ReplyIndex));
  {
    // Both streams exist before either reply is read, so the second cannot be given the connection
    // that the first still holds.
    Util::XIOSocketStream first(kHost, listener.port(), 0, 0, 1, pool_);
    Util::XIOSocketStream second(kHost, listener.port(), 0, 0, 1, pool_);
    first.ReadReply();
    second.ReadReply();
    uint32_t a = 9, b = 9;
    EXPECT_TRUE(first.ReadU32(a));
    EXPECT_TRUE(second.ReadU32(b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
  }
  // Both connections are idle by now, and the exchange takes the one opened first rather than
  // opening a third.
  EXPECT_EQ(ExchangeForWord(listener.port()), 0u);
  EXPECT_EQ(listener.accepted(), 2);
  EXPECT_EQ(pool_.Size(), 2u);
}

TEST_F(XIOSocketStreamTest, ConcurrentExchangesNeverMixReplies) {
  LoopbackListener listener(Serve(1, [](LoopbackConnection& c, const Request& r) {
    c.WriteWords({4, r.arguments[0]});
  }));
  constexpr int kThreads = 4;
  constexpr int kExchanges = 25;
  std::atomic<int> mismatches{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kExchanges; ++i) {
        // Values are unique across threads because the 25 exchanges stay below the step of 1000:
        // thread 3 sends 3000 to 3024. A reply delivered to the wrong stream therefore cannot
        // match.
        const uint32_t sent = static_cast<uint32_t>(t * 1000 + i);
        try {
          Util::XIOSocketStream stream(kHost, listener.port(), 1, 3, 8, pool_);
          stream.WriteU32(sent);
          stream.ReadReply();
          uint32_t got = 0;
          stream.ReadU32(got);
          if (got != sent) ++mismatches;
        } catch (const ServerRuntimeError&) {
          // An exception leaving a thread's function would end the process, so failures are
          // counted here and checked after the join.
          ++failures;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(failures.load(), 0);
  // A thread has one stream at a time, so four connections are enough; fewer are opened when the
  // threads happen not to overlap.
  EXPECT_LE(listener.accepted(), kThreads);
  EXPECT_EQ(pool_.Size(), static_cast<size_t>(listener.accepted()));
}

TEST_F(XIOSocketStreamTest, DifferentPortsNeverShareAConnection) {
  LoopbackListener one(Serve(0, ReplyIndex));
  LoopbackListener two(Serve(0, ReplyIndex));
  // Both listeners share one host address, so the port alone separates their connections. The
  // second round checks that each is found again under its own port.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ExchangeForWord(one.port()), 0u);
    EXPECT_EQ(ExchangeForWord(two.port()), 0u);
  }
  EXPECT_EQ(one.accepted(), 1);
  EXPECT_EQ(two.accepted(), 1);
  EXPECT_EQ(pool_.Size(), 2u);
}

// A stream may be left before its reply was read to the end; its
// connection must not carry the rest to the next request.
TEST_F(XIOSocketStreamTest, ReplyNotReadToItsEndClosesTheConnection) {
  // The request code is the number of result words; each is the
  // connection's index times 1000 plus its position.
  LoopbackListener listener(Serve(0, [](LoopbackConnection& c, const Request& r) {
    std::vector<uint32_t> reply{htonl(4)};
    for (uint32_t k = 0; k < r.code; ++k) reply.push_back(htonl(c.index() * 1000 + k));
    c.Write(reply.data(), reply.size() * 4);
  }));
  struct Case {
    const char* name;
    uint32_t replyWords;
    uint32_t wordsRead;
    bool throwAfterReading;
    bool reused;
  };
  // Reuse needs both conditions: the reply was read to its end and the stream was not left by an
  // exception. The last case reads 128 of 200 words, so with the status word 516 of 804 bytes are
  // consumed and 288 remain.
  const Case cases[] = {
      {"read to the end", 2, 2, false, true},
      {"one word left", 2, 1, false, false},
      {"exception while reading results", 2, 1, true, false},
      {"exception after reading everything", 2, 2, true, false},
      {"rest still in the socket", 200, 128, false, false},
  };
  int connections = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Util::XIOSocketStream stream(kHost, listener.port(), 0, 0, c.replyWords, pool_);
      stream.ReadReply();
      for (uint32_t k = 0; k < c.wordsRead; ++k) {
        uint32_t w = 0;
        ASSERT_TRUE(stream.ReadU32(w));
      }
      // The stream is still alive here, so it is destroyed while the exception unwinds, even when
      // no word is left to read.
      if (c.throwAfterReading) throw std::runtime_error("caller failed");
    } catch (const std::runtime_error&) {
    }
    if (!c.reused) ++connections;
    // The first case keeps connection 0, so the check expects 0. Each later case costs one
    // connection: the second leads to index 1 and the word 1000, the fifth to index 4 and the word
    // 4000.
    const uint32_t index = static_cast<uint32_t>(connections - 1);
    EXPECT_EQ(ExchangeForWord(listener.port(), 1), index * 1000);
    EXPECT_EQ(listener.accepted(), connections);
  }
}

TEST_F(XIOSocketStreamTest, ReceiveWaitEndsWith37AndTheConnectionIsNotReused) {
  // A pool of its own with a receive wait of 100 ms makes the unanswered request fail quickly.
  SocketPool pool(Toveld::SocketWaits{2s, 100ms, 1});
  LoopbackListener listener([](LoopbackConnection& c) {
    Request request;
    if (c.index() == 0) {
      // The connection is held open in silence until the client leaves; closing it here would be
      // reported as a peer close instead of an expired wait.
      if (c.ReadRequest(0, request)) c.WaitForClientClose();  // never answers
      return;
    }
    while (c.ReadRequest(0, request)) ReplyIndex(c, request);
  });
  const Raised e = ErrorOf([&] {
    Util::XIOSocketStream stream(kHost, listener.port(), 0, 0, 1, pool);
    stream.ReadReply();
  });
  EXPECT_TRUE(e.raised);
  EXPECT_EQ(e.code, 37);
  Util::XIOSocketStream stream(kHost, listener.port(), 0, 0, 1, pool);
  stream.ReadReply();
  uint32_t index = 0;
  EXPECT_TRUE(stream.ReadU32(index));
  EXPECT_EQ(index, 1u);
}

TEST_F(XIOSocketStreamTest, IdleConnectionResetByPeerReconnectsOnTheFirstSend) {
  // Declared before the listener, whose handler refers to both flags, so that they are destroyed
  // after it.
  std::atomic<bool> resetNow{false};
  std::atomic<bool> resetDone{false};
  LoopbackListener listener([&](LoopbackConnection& c) {
    Request request;
    if (c.index() == 0) {
      if (!c.ReadRequest(0, request)) return;
      ReplyIndex(c, request);
      WaitUntil([&] { return resetNow.load(); });
      c.Reset();
      resetDone = true;
      return;
    }
    while (c.ReadRequest(0, request)) ReplyIndex(c, request);
  });
  EXPECT_EQ(ExchangeForWord(listener.port()), 0u);
  // Taken before the reset, so that the pool's own check cannot replace it.
  Toveld::Ref<Toveld::Socket> socket = pool_.Acquire(Toveld::HostAddress("127.0.0.1", listener.port()));
  resetNow = true;
  ASSERT_TRUE(WaitUntil([&] { return resetDone.load(); }));
  // The reset alone does not change the socket's own state; it still counts as connected until it
  // is used.
  ASSERT_TRUE(socket->IsConnected());
  // The earlier reply was read completely, so a true answer can only come from the reset itself.
  // Waiting for it ensures that the send below meets a connection already known to be dead.
  EXPECT_TRUE(WaitUntil([&] { return socket->HasUnreadData(); }));
  // A manager request with code 1; its reply comes on the new connection.
  const std::vector<uint32_t> request = {htonl(1), htonl(0), htonl(0), htonl(2), htonl(1), htonl(3)};
  // The full size is returned although the old connection is gone: nothing of this request had
  // gone out yet, so the socket can connect again and send it whole.
  EXPECT_EQ(socket->Send(request.data(), request.size() * 4), request.size() * 4);
  uint32_t reply[2] = {};
  // TCP may deliver the eight bytes in several pieces, so they are gathered until both words are
  // complete.
  for (size_t got = 0; got < sizeof reply;) {
    const size_t n = socket->Receive(reinterpret_cast<char*>(reply) + got, sizeof reply - got);
    ASSERT_GT(n, 0u);
    got += n;
  }
  EXPECT_EQ(ntohl(reply[0]), 4u);
  EXPECT_EQ(ntohl(reply[1]), 1u);
  pool_.Release(std::move(socket));
  EXPECT_EQ(listener.accepted(), 2);
  // The socket reconnected in place, so two accepted connections still make one pool entry.
  EXPECT_EQ(pool_.Size(), 1u);
}

// A peer that restarts drops every pooled connection, with a close or a
// reset; each is replaced when it is next taken, so that no request goes out
// on a dropped one.
TEST_F(XIOSocketStreamTest, ConnectionsDroppedWhileIdleAreReplacedWhenTaken) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    SocketPool pool(Toveld::SocketWaits{2s, 2s, 1});
    std::atomic<bool> dropNow{false};
    std::atomic<int> dropped{0};
    LoopbackListener listener([&](LoopbackConnection& c) {
      Request request;
      // The first two connections answer once and are then dropped; later ones keep serving, so
      // the replacements stay usable.
      if (c.index() < 2) {
        if (!c.ReadRequest(0, request)) return;
        ReplyIndex(c, request);
        WaitUntil([&] { return dropNow.load(); });
        reset ? c.Reset() : c.Close();
        ++dropped;
        return;
      }
      while (c.ReadRequest(0, request)) ReplyIndex(c, request);
    });
    // Two exchanges at once: the connections they used, in order.
    const auto exchangeTwice = [&] {
      // The two streams overlap, which forces two connections; one after the other they would
      // share a single one.
      Util::XIOSocketStream first(kHost, listener.port(), 0, 0, 1, pool);
      Util::XIOSocketStream second(kHost, listener.port(), 0, 0, 1, pool);
      first.ReadReply();
      second.ReadReply();
      uint32_t a = 99, b = 99;
      EXPECT_TRUE(first.ReadU32(a));
      EXPECT_TRUE(second.ReadU32(b));
      return std::vector<uint32_t>{a, b};
    };
    EXPECT_EQ(exchangeTwice(), (std::vector<uint32_t>{0, 1}));

    // Hold both idle connections until the drop has reached them.
    const Toveld::HostAddress address("127.0.0.1", listener.port());
    Toveld::Ref<Toveld::Socket> idle[] = {pool.Acquire(address), pool.Acquire(address)};
    dropNow = true;
    ASSERT_TRUE(WaitUntil([&] { return dropped.load() == 2; }));
    for (Toveld::Ref<Toveld::Socket>& socket : idle) {
      EXPECT_TRUE(WaitUntil([&] { return socket->HasUnreadData(); }));
      // The dropped sockets go back to the pool unchanged, so finding out that they are dead is
      // left to the next Acquire.
      pool.Release(std::move(socket));
    }

    std::vector<uint32_t> indexes;
    const Raised e = ErrorOf([&] { indexes = exchangeTwice(); });
    EXPECT_FALSE(e.raised) << e.code;
    // New indexes show that both were replaced, while the pool size of 2 shows that the
    // replacements took the old places instead of being added.
    EXPECT_EQ(indexes, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(listener.accepted(), 4);
    EXPECT_EQ(pool.Size(), 2u);
  }
}

// Once part of a request has gone out, a failed send is never repeated on a
// fresh connection (the peer would take the request's tail for a request),
// and the reset never raises SIGPIPE.
TEST_F(XIOSocketStreamTest, PeerResetDuringALongRequestFailsWithoutResending) {
  LoopbackListener listener([](LoopbackConnection& c) {
    // A second connection would mean that the request was resent. It is merely held open, and the
    // accepted count at the end reveals it.
    if (c.index() != 0) {
      c.WaitForClientClose();
      return;
    }
    char start[512];
    if (c.ReadExact(start, sizeof start)) c.Reset();
  });
  const Raised e = ErrorOf([&] {
    Util::XIOSocketStream stream(kHost, listener.port(), 1, 1, 20, pool_);
    // The arguments come to 4 MiB, far more than the 512 bytes the peer reads, so the reset
    // arrives while the client is still sending.
    for (uint32_t i = 0; i < (1u << 20); ++i) {
      if (!stream.WriteU32(i)) break;
    }
    stream.ReadReply();
  });
  EXPECT_TRUE(e.raised);
  // Which code is raised depends on whether a send or a receive notices the reset first.
  EXPECT_TRUE(e.code == 32 || e.code == 33 || e.code == 38 || e.code == 40) << e.code;
  EXPECT_EQ(listener.accepted(), 1);
}

TEST_F(XIOSocketStreamTest, IdleConnectionClosedByPeerNeverKillsTheProcess) {
  std::atomic<bool> closeNow{false};
  std::atomic<bool> closeDone{false};
  LoopbackListener listener([&](LoopbackConnection& c) {
    Request request;
    if (c.index() == 0) {
      if (!c.ReadRequest(0, request)) return;
      ReplyIndex(c, request);
      WaitUntil([&] { return closeNow.load(); });
      c.Close();
      closeDone = true;
      return;
    }
    while (c.ReadRequest(1, request)) ReplyIndex(c, request);
  });
  EXPECT_EQ(ExchangeForWord(listener.port()), 0u);
  // Taken before the close, so that the pool's own check cannot replace it.
  Toveld::Ref<Toveld::Socket> socket = pool_.Acquire(Toveld::HostAddress("127.0.0.1", listener.port()));
  closeNow = true;
  ASSERT_TRUE(WaitUntil([&] { return closeDone.load(); }));
  EXPECT_TRUE(WaitUntil([&] { return socket->HasUnreadData(); }));
  // Many sends into the half-closed connection: the peer answers with a
  // reset, and later sends fail with EPIPE.
  const Raised e = ErrorOf([&] {
    const uint32_t word = 0;
    // 16384 sends of 4 bytes give the peer's reset time to arrive between them. Reaching the next
    // statement is the main check, since an unhandled SIGPIPE would end the process here.
    for (uint32_t i = 0; i < 16384; ++i) socket->Send(&word, sizeof word);
  });
  // An error is allowed but not required, because the socket may have moved to a new connection at
  // the first send.
  if (e.raised) {
    EXPECT_TRUE(e.code == 32 || e.code == 33 || e.code == 38 || e.code == 40) << e.code;
  }
  pool_.Release(std::move(socket));
  Util::XIOSocketStream stream(kHost, listener.port(), 1, 1, 20, pool_);
  stream.WriteU32(0);
  stream.ReadReply();
  uint32_t index = 0;
  EXPECT_TRUE(stream.ReadU32(index));
  // The sends above may have used up a connection of their own, so only index 0 is ruled out.
  EXPECT_GE(index, 1u);
}

TEST_F(XIOSocketStreamTest, NoListenerRaises30WithHostAndPortAndAddsNothing) {
  // Templates are stored two above the error code, so this one serves code 30.
  Toveld::InsertErrorTemplate(30 + 2, u"Cannot connect to %s on port %d");
  // A bound socket that does not listen keeps its port refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The bind left the port at 0, which lets the system choose a free one; this call reads back
  // which.
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);

  const Raised e = ErrorOf([&] { Util::XIOSocketStream stream(kHost, port, 0, 0, 1, pool_); });
  ::close(fd);
  EXPECT_TRUE(e.raised);
  EXPECT_EQ(e.code, 30);
  const WString suffix = u" on port " + Toveld::WidenLatin1(std::to_string(port));
  // The message may name the host by its resolved name or by its address, depending on the
  // machine.
  EXPECT_TRUE(e.message == u"Cannot connect to localhost" + suffix ||
              e.message == u"Cannot connect to 127.0.0.1" + suffix);
  EXPECT_EQ(pool_.Size(), 0u);
}

TEST_F(XIOSocketStreamTest, PortBeyond16BitsIsRefusedNotWrapped) {
  LoopbackListener listener(Serve(0, ReplyIndex));
  // Cut to 16 bits this port would equal the listener's: 40000 + 65536 = 105536, whose low 16 bits
  // are 40000 again. A wrapped port would therefore connect, and the accepted count would show it.
  const Raised e = ErrorOf([&] { ExchangeForWord(listener.port() + 65536); });
  EXPECT_TRUE(e.raised);
  EXPECT_EQ(e.code, 30);
  EXPECT_EQ(listener.accepted(), 0);
}

TEST(HostAddressTest, ResolvesDottedTextNamesAndFailures) {
  // Addresses are kept in network byte order, so the expected value is converted too.
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(Toveld::HostAddress("127.0.0.1", 1).addresses(), std::vector<uint32_t>{loopback});
  const Toveld::HostAddress named("localhost", 2);
  // A name can resolve to several addresses, so the test asks for loopback among them and not for
  // an exact list.
  EXPECT_NE(std::find(named.addresses().begin(), named.addresses().end(), loopback), named.addresses().end());
  EXPECT_EQ(named.port(), 2);
  EXPECT_EQ(Toveld::HostAddress("", 3).addresses(), std::vector<uint32_t>{0});
}

TEST(HostAddressTest, MatchesWhenTheShorterListLiesInTheLonger) {
  const Toveld::HostAddress a("10.0.0.1", 1);
  const Toveld::HostAddress b("10.0.0.2", 1);
  const Toveld::HostAddress a2("10.0.0.1", 2);
  EXPECT_TRUE(a.Matches(a2));  // ports are the pool's business
  EXPECT_FALSE(a.Matches(b));
  // The name's list may be longer than the single dotted address; containing it is enough for a
  // match.
  EXPECT_TRUE(Toveld::HostAddress("localhost", 1).Matches(Toveld::HostAddress("127.0.0.1", 1)));
}

}  // namespace
