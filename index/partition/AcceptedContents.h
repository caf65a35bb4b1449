// AcceptedContents: the content and URL fingerprints of the documents the
// index manager accepted that the searchable index does not hold yet: being
// written by an add job, or waiting in a partition's memory for a merge.
// The add road's duplicate check reads them beside the index, so that
// whether a copy is refused depends neither on flushes, on timing nor on
// the number of partitions.
//
// An entry is made when a document passes the check (Enter), is given its
// partition and add place once the document is handed over (Place), and
// goes when the document's place is on disk (Searchable), when the add is
// given up (Withdraw), or when a removal may have deleted its document
// (ForgetAppended).
//
// Thread-safety: every operation takes the object's own lock, so that an
// Enter sees every entry made before it; no other lock is taken inside.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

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

  AcceptedContents() = default;
  AcceptedContents(const AcceptedContents&) = delete;
  AcceptedContents& operator=(const AcceptedContents&) = delete;

  // Answers what the entries of `content` say of a document at `url`
  // (fingerprints of the URL as given, and lower-cased as removals compare
  // it), and enters it (with no partition yet) under the ticket returned.
  Ticket Enter(uint64_t content, uint64_t url, uint64_t loweredUrl, Match& match);
  // The entry's document went to partition `key` at add place `place`.
  void Place(Ticket ticket, int32_t key, uint64_t place);
  // The entry goes (an add refused or given up); nothing for a ticket gone.
  void Withdraw(Ticket ticket);
  // The entries of partition `key` whose place is below `places` go: a
  // merge took their documents to disk.
  void Searchable(int32_t key, uint64_t places);
  // The entries of partition `key` whose place is below `appended` (their
  // documents are in the partition's list, where a removal reaches them)
  // go; with `loweredUrl`, only those of that lower-cased URL's fingerprint.
  void ForgetAppended(int32_t key, uint64_t appended, const uint64_t* loweredUrl);
  // Every placed entry goes: those of adds still on their way to a
  // partition stay.
  void ForgetPlaced();

 private:
  struct Entry {
    uint64_t content;
    uint64_t url;
    uint64_t loweredUrl;
    // -1 until placed.
    int32_t key = -1;
    uint64_t place = 0;
  };
  // REQUIRES: the lock.
  void Erase(Ticket ticket);

  Mutex lock_;
  Ticket nextTicket_ = 0;
  std::unordered_map<Ticket, Entry> entries_;
  std::unordered_multimap<uint64_t, Ticket> byContent_;
  // Placed entries by (partition key, place).
  std::map<std::pair<int32_t, uint64_t>, Ticket> byPlace_;
};

}  // namespace Toveld
