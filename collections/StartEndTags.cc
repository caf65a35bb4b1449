/*
 * Keeps an ordered list of tag pairs beside two sets of lower-cased tags. Add, Remove and
 * AddLoaded update them under one lock, so IsStartTag and IsEndTag can answer from the sets
 * without walking the pairs.
 */
#include "collections/StartEndTags.h"

#include <algorithm>

namespace Toveld {

bool StartEndTags::Add(const WString& start, const WString& end) {
  MutexGuard guard(lock_);
  const WString lowerStart = ToLower(start);
  const WString lowerEnd = ToLower(end);
  // The tags are tested separately, not as a pair: after (a, x) and (b, y), adding (a, y) returns
  // false.
  if (starts_.count(lowerStart) != 0 && ends_.count(lowerEnd) != 0) return false;
  pairs_.emplace_back(start, end);
  starts_.insert(lowerStart);
  ends_.insert(lowerEnd);
  return true;
}

bool StartEndTags::Remove(const WString& start, const WString& end) {
  MutexGuard guard(lock_);
  const WString lowerStart = ToLower(start);
  const WString lowerEnd = ToLower(end);
  if (starts_.count(lowerStart) == 0 || ends_.count(lowerEnd) == 0) return false;
  starts_.erase(lowerStart);
  ends_.erase(lowerEnd);
  const auto pair = std::find(pairs_.begin(), pairs_.end(), StartEndTagPair(start, end));
  if (pair != pairs_.end()) pairs_.erase(pair);
  return true;
}

// Has no duplicate test, unlike Add: loading the same pair twice lists it twice, while the sets
// hold each tag once.
void StartEndTags::AddLoaded(const WString& start, const WString& end) {
  MutexGuard guard(lock_);
  pairs_.emplace_back(start, end);
  starts_.insert(ToLower(start));
  ends_.insert(ToLower(end));
}

std::vector<StartEndTagPair> StartEndTags::Pairs() {
  MutexGuard guard(lock_);
  return pairs_;
}

bool StartEndTags::IsStartTag(WStringView text) {
  MutexGuard guard(lock_);
  return starts_.count(ToLower(text)) != 0;
}

bool StartEndTags::IsEndTag(WStringView text) {
  MutexGuard guard(lock_);
  return ends_.count(ToLower(text)) != 0;
}

bool StartEndTags::HasPairs() {
  MutexGuard guard(lock_);
  return !pairs_.empty();
}

}  // namespace Toveld
