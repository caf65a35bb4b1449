#include "index/partition/AcceptedContents.h"

#include <vector>

namespace Toveld {

AcceptedContents::Ticket AcceptedContents::Enter(uint64_t content, uint64_t url, uint64_t loweredUrl,
                                                 Match& match) {
  MutexGuard guard(lock_);
  match = Match::kNone;
  const auto [first, last] = byContent_.equal_range(content);
  for (auto it = first; it != last; ++it) {
    if (entries_.at(it->second).url == url) {
      match = Match::kSameUrl;
      break;
    }
    match = Match::kOtherUrl;
  }
  const Ticket ticket = nextTicket_++;
  entries_.emplace(ticket, Entry{content, url, loweredUrl});
  byContent_.emplace(content, ticket);
  return ticket;
}

void AcceptedContents::Place(Ticket ticket, int32_t key, uint64_t place) {
  MutexGuard guard(lock_);
  const auto it = entries_.find(ticket);
  if (it == entries_.end()) return;
  it->second.key = key;
  it->second.place = place;
  byPlace_[{key, place}] = ticket;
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

void AcceptedContents::ForgetPlaced() {
  MutexGuard guard(lock_);
  std::vector<Ticket> placed;
  placed.reserve(byPlace_.size());
  for (const auto& [where, ticket] : byPlace_) placed.push_back(ticket);
  for (const Ticket ticket : placed) Erase(ticket);
}

void AcceptedContents::Erase(Ticket ticket) {
  const auto it = entries_.find(ticket);
  if (it == entries_.end()) return;
  const Entry& entry = it->second;
  const auto [first, last] = byContent_.equal_range(entry.content);
  for (auto c = first; c != last; ++c) {
    if (c->second == ticket) {
      byContent_.erase(c);
      break;
    }
  }
  if (entry.key >= 0) byPlace_.erase({entry.key, entry.place});
  entries_.erase(it);
}

}  // namespace Toveld
