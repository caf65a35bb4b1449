// AcceptedContents: the content and URL fingerprints of the documents the
// index manager accepted that the searchable index does not hold yet: being
// written by an add job, or waiting in a partition's memory for a merge.
// The add road's checks read them beside the index, so that whether a copy
// is refused, and which document a URL names, depend neither on flushes,
// on timing nor on the number of partitions.
//
// An entry is made when a document is checked (Enter), is given its
// partition and add place once the document is handed over (Place), and
// goes when the document's place is on disk (Searchable), when the add is
// given up or its document replaced (Withdraw), or when a removal deleted
// its document (ForgetDeleted) or may have (ForgetAppended).
//
// One URL, one document: an entry stays "deciding" from Enter until it is
// placed or withdrawn, and an Enter of the same URL (compared lower-cased,
// as removals compare it) waits meanwhile. So the adds of one URL are
// checked one after the other, each finds at most one earlier entry of its
// very URL (placed), and whatever an add removes by URL to replace that
// entry was accepted before it.
//
// Thread-safety: every operation takes the object's own lock, so that an
// Enter sees every entry made before it; no other lock is taken inside, and
// Enter waits for no other lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/Condition.h"
#include "runtime/Mutex.h"

namespace Toveld {

class AcceptedContents {
 public:
  using Ticket = uint64_t;
  // What an entry of the same content says of a new document.
  enum class Match {
    kNone,
    // The same content under the same URL: the document is unchanged.
    kSameUrl,
    // The same content under another URL: a duplicate, unless the index
    // holds the document's URL.
    kOtherUrl,
  };
  // The earlier entry of a document's URL, handed over to a partition.
  struct Placed {
    Ticket ticket;
    int32_t key;
    uint64_t place;
  };
  // What Enter found.
  struct Found {
    Ticket ticket = 0;
    Match match = Match::kNone;
    std::optional<Placed> sameUrl;
  };

  AcceptedContents() = default;
  AcceptedContents(const AcceptedContents&) = delete;
  AcceptedContents& operator=(const AcceptedContents&) = delete;

  // Waits while an entry of the URL is deciding, then enters the document
  // (with no partition yet) under the ticket returned, and answers the
  // earlier entry of its URL and, when `compareContent`, what the entries
  // of `content` say of it. `url` and `loweredUrl` are the fingerprints of
  // the URL as given, and lower-cased as removals compare it.
  Found Enter(bool compareContent, uint64_t content, uint64_t url, uint64_t loweredUrl);
  // The entry's document went to partition `key` at add place `place`.
  void Place(Ticket ticket, int32_t key, uint64_t place);
  // The entry goes (an add refused or given up, a document replaced);
  // nothing for a ticket gone.
  void Withdraw(Ticket ticket);
  // The entries of partition `key` whose place is below `places` go: a
  // merge took their documents to disk.
  void Searchable(int32_t key, uint64_t places);
  // The entries of partition `key` whose place is below `appended` (their
  // documents are in the partition's list, where a removal reaches them)
  // go; with `loweredUrl`, only those of that lower-cased URL's fingerprint.
  void ForgetAppended(int32_t key, uint64_t appended, const uint64_t* loweredUrl);
  // The entries of partition `key` whose place is below `appended` and
  // whose URL as given has a fingerprint among `urls` go: a removal
  // deleted those documents in the partition's list. The others stay,
  // their documents still the originals of their copies.
  void ForgetDeleted(int32_t key, uint64_t appended, const std::vector<uint64_t>& urls);
  // Every placed entry goes: those of adds still on their way to a
  // partition stay.
  void ForgetPlaced();

 private:
  struct Entry {
    bool compareContent;
    uint64_t content;
    uint64_t url;
    uint64_t loweredUrl;
    // -1 while deciding.
    int32_t key = -1;
    uint64_t place = 0;
  };
  // REQUIRES: the lock.
  void Erase(Ticket ticket);
  // REQUIRES: the lock. Whether an entry of the lower-cased URL is
  // deciding.
  bool Deciding(uint64_t loweredUrl) const;
  // REQUIRES: the lock. Wakes the Enters waiting for a deciding entry.
  void EndDeciding();

  Mutex lock_;
  Condition decided_;
  int32_t waiting_ = 0;
  Ticket nextTicket_ = 0;
  std::unordered_map<Ticket, Entry> entries_;
  std::unordered_multimap<uint64_t, Ticket> byContent_;
  // By lower-cased URL: at most one deciding entry (see the header).
  std::unordered_multimap<uint64_t, Ticket> byUrl_;
  // Placed entries by (partition key, place).
  std::map<std::pair<int32_t, uint64_t>, Ticket> byPlace_;
};

}  // namespace Toveld
