/*
 * Stores texts under numbers that hold while they are in use, each with a rank that follows its
 * sort place. Four structures have to agree whenever the lock is free: the entries by number, the
 * free numbers, the sorted texts and the lower-cased keys. Intern and Release keep them in step
 * and move the ranks behind the changed place, while Load rebuilds the other three from the
 * entries alone.
 */
#include "collections/settings/AttributeValueTable.h"

#include <algorithm>

namespace Toveld {

int32_t AttributeValueTable::Intern(WStringView text, bool& added) {
  MutexGuard guard(lock_);
  WString key = ToLower(text);
  if (auto found = numbers_.find(key); found != numbers_.end()) {
    ++entries_[static_cast<size_t>(found->second)].uses;
    added = false;
    return found->second;
  }
  const auto place = std::lower_bound(sorted_.begin(), sorted_.end(), text);
  const int32_t rank = static_cast<int32_t>(place - sorted_.begin());
  sorted_.insert(place, WString(text));
  // Runs before the new entry is stored, which must not be moved itself. With "apple" at 0 and
  // "pear" at 1, a new "fig" takes rank 1 and "pear" moves to 2.
  ShiftRanks(rank, 1);
  int32_t number;
  if (!free_.empty()) {
    number = free_.front();
    free_.pop_front();
  } else {
    number = static_cast<int32_t>(entries_.size());
    entries_.emplace_back();
  }
  entries_[static_cast<size_t>(number)] = Entry{1, rank, WString(text)};
  numbers_.emplace(std::move(key), number);
  added = true;
  return number;
}

bool AttributeValueTable::Release(int32_t number) {
  MutexGuard guard(lock_);
  if (number < 0 || static_cast<size_t>(number) >= entries_.size()) return false;
  Entry& entry = entries_[static_cast<size_t>(number)];
  // A free entry is caught before the count is lowered, so releasing a number once too often
  // cannot queue it twice.
  if (entry.uses == 0 || --entry.uses > 0) return false;
  // Values that were two before letters of every script were lower-cased
  // may share a key, which stays with the one it names.
  if (const auto key = numbers_.find(ToLower(entry.text)); key != numbers_.end() && key->second == number) {
    numbers_.erase(key);
  }
  sorted_.erase(sorted_.begin() + entry.rank);
  // The entry's own use count is 0 by now, so only the entries behind it move.
  ShiftRanks(entry.rank, -1);
  entry = Entry{};
  free_.push_back(number);
  return true;
}

int32_t AttributeValueTable::Rank(int32_t number) {
  MutexGuard guard(lock_);
  if (number < 0 || static_cast<size_t>(number) >= entries_.size()) return 0;
  return entries_[static_cast<size_t>(number)].rank;
}

bool AttributeValueTable::FindRank(WStringView text, int32_t& rank) {
  MutexGuard guard(lock_);
  if (auto found = numbers_.find(ToLower(text)); found != numbers_.end()) {
    rank = entries_[static_cast<size_t>(found->second)].rank;
    return true;
  }
  rank = static_cast<int32_t>(std::lower_bound(sorted_.begin(), sorted_.end(), text) - sorted_.begin());
  return false;
}

std::vector<AttributeValueTable::Entry> AttributeValueTable::Copy() {
  MutexGuard guard(lock_);
  return entries_;
}

void AttributeValueTable::Load(std::vector<Entry> entries) {
  MutexGuard guard(lock_);
  entries_ = std::move(entries);
  free_.clear();
  sorted_.clear();
  numbers_.clear();
  std::vector<int32_t> live;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (entry.uses == 0) {
      entry = Entry{};
      free_.push_back(static_cast<int32_t>(i));
    } else {
      live.push_back(static_cast<int32_t>(i));
      // Of two entries with one key, emplace keeps the first: the later one stays in use under its
      // number, but Intern no longer finds it.
      numbers_.emplace(ToLower(entry.text), static_cast<int32_t>(i));
    }
  }
  // Ranks follow from the texts; the ones stored are not trusted.
  std::stable_sort(live.begin(), live.end(), [&](int32_t a, int32_t b) {
    return entries_[static_cast<size_t>(a)].text < entries_[static_cast<size_t>(b)].text;
  });
  sorted_.reserve(live.size());
  for (int32_t number : live) {
    Entry& entry = entries_[static_cast<size_t>(number)];
    entry.rank = static_cast<int32_t>(sorted_.size());
    sorted_.push_back(entry.text);
  }
}

void AttributeValueTable::Clear() { Load({}); }

void AttributeValueTable::ShiftRanks(int32_t rank, int32_t by) {
  for (Entry& entry : entries_) {
    if (entry.uses > 0 && entry.rank >= rank) entry.rank += by;
  }
}

}  // namespace Toveld
