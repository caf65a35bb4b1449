/*
 * Holds each entry once, in a map by ticket, and finds it through three indexes that store only
 * tickets: by content, by lower-cased URL and by partition and place. Enter fills the map and the
 * URL index, and the content index when contents are compared; Place adds the place index. Every
 * removal ends in Erase, which takes the ticket out of all of them, so the indexes never name a
 * missing entry.
 */
#include "index/partition/AcceptedContents.h"

#include <algorithm>
#include <vector>

namespace Toveld {

AcceptedContents::Found AcceptedContents::Enter(bool compareContent, uint64_t content, uint64_t url,
                                                uint64_t loweredUrl) {
  MutexGuard guard(lock_);
  // Checked again after each wake-up: the broadcast reaches waiters of every URL, and another
  // Enter of this URL may have got the lock first and be deciding now.
  while (Deciding(loweredUrl)) {
    ++waiting_;
    decided_.Wait(lock_);
    --waiting_;
  }
  Found found;
  const auto [firstOfUrl, lastOfUrl] = byUrl_.equal_range(loweredUrl);
  for (auto it = firstOfUrl; it != lastOfUrl; ++it) {
    const Entry& earlier = entries_.at(it->second);
    // Entries that differ only in letter case share this range, so the exact fingerprint is
    // compared. None is deciding after the wait, so key and place are set.
    if (earlier.url == url) found.sameUrl = Placed{it->second, earlier.key, earlier.place};
  }
  if (compareContent) {
    // The same URL outranks another one, whatever the order of the range: with entries under URLs
    // 7 and 9 and a new document of URL 9, 7 gives kOtherUrl and the scan goes on until 9 gives
    // kSameUrl.
    const auto [first, last] = byContent_.equal_range(content);
    for (auto it = first; it != last; ++it) {
      if (entries_.at(it->second).url == url) {
        found.match = Match::kSameUrl;
        break;
      }
      found.match = Match::kOtherUrl;
    }
  }
  found.ticket = nextTicket_++;
  // Entered only after both lookups, so that the document does not find itself.
  entries_.emplace(found.ticket, Entry{compareContent, content, url, loweredUrl});
  if (compareContent) byContent_.emplace(content, found.ticket);
  byUrl_.emplace(loweredUrl, found.ticket);
  return found;
}

void AcceptedContents::Place(Ticket ticket, int32_t key, uint64_t place) {
  MutexGuard guard(lock_);
  const auto it = entries_.find(ticket);
  if (it == entries_.end()) return;
  it->second.key = key;
  it->second.place = place;
  byPlace_[{key, place}] = ticket;
  EndDeciding();
}

void AcceptedContents::Withdraw(Ticket ticket) {
  MutexGuard guard(lock_);
  Erase(ticket);
}

void AcceptedContents::Searchable(int32_t key, uint64_t places) {
  MutexGuard guard(lock_);
  auto it = byPlace_.lower_bound({key, 0});
  while (it != byPlace_.end() && it->first.first == key && it->first.second < places) {
    const Ticket ticket = it->second;
    // Stepped on before Erase, which removes the element the iterator stood on.
    ++it;
    Erase(ticket);
  }
}

void AcceptedContents::ForgetAppended(int32_t key, uint64_t appended, const uint64_t* loweredUrl) {
  MutexGuard guard(lock_);
  std::vector<Ticket> gone;
  for (auto it = byPlace_.lower_bound({key, 0});
       it != byPlace_.end() && it->first.first == key && it->first.second < appended; ++it) {
    if (loweredUrl == nullptr || entries_.at(it->second).loweredUrl == *loweredUrl) gone.push_back(it->second);
  }
  for (const Ticket ticket : gone) Erase(ticket);
}

void AcceptedContents::ForgetDeleted(int32_t key, uint64_t appended, const std::vector<uint64_t>& urls) {
  MutexGuard guard(lock_);
  std::vector<Ticket> gone;
  for (auto it = byPlace_.lower_bound({key, 0});
       it != byPlace_.end() && it->first.first == key && it->first.second < appended; ++it) {
    const uint64_t url = entries_.at(it->second).url;
    if (std::find(urls.begin(), urls.end(), url) != urls.end()) gone.push_back(it->second);
  }
  for (const Ticket ticket : gone) Erase(ticket);
}

void AcceptedContents::ForgetPlaced() {
  MutexGuard guard(lock_);
  std::vector<Ticket> placed;
  placed.reserve(byPlace_.size());
  for (const auto& [where, ticket] : byPlace_) placed.push_back(ticket);
  for (const Ticket ticket : placed) Erase(ticket);
}

bool AcceptedContents::Deciding(uint64_t loweredUrl) const {
  const auto [first, last] = byUrl_.equal_range(loweredUrl);
  for (auto it = first; it != last; ++it) {
    if (entries_.at(it->second).key < 0) return true;
  }
  return false;
}

void AcceptedContents::EndDeciding() {
  // One condition serves all URLs, so waking a single waiter could pick one whose URL is still
  // deciding.
  if (waiting_ > 0) decided_.Broadcast();
}

void AcceptedContents::Erase(Ticket ticket) {
  const auto it = entries_.find(ticket);
  if (it == entries_.end()) return;
  const Entry& entry = it->second;
  if (entry.compareContent) {
    const auto [first, last] = byContent_.equal_range(entry.content);
    // Other tickets may share the fingerprint, so only the pair with this ticket is erased, not
    // the whole key.
    for (auto c = first; c != last; ++c) {
      if (c->second == ticket) {
        byContent_.erase(c);
        break;
      }
    }
  }
  const auto [firstOfUrl, lastOfUrl] = byUrl_.equal_range(entry.loweredUrl);
  for (auto u = firstOfUrl; u != lastOfUrl; ++u) {
    if (u->second == ticket) {
      byUrl_.erase(u);
      break;
    }
  }
  if (entry.key >= 0) {
    byPlace_.erase({entry.key, entry.place});
  } else {
    EndDeciding();
  }
  // Last, because `entry` refers into this element. Waiters woken above need the lock, so they run
  // only after it is gone.
  entries_.erase(it);
}

}  // namespace Toveld
