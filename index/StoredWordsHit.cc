#include "index/StoredWordsHit.h"

namespace Toveld {

std::vector<int32_t> HitSentences(const StoredWordsHit& hit, int32_t& best) {
  // 16-bit arithmetic: a cell of 0 wraps to 65535 and counts as no passage.
  const uint16_t t = static_cast<uint16_t>(hit.firstPassageCell - 1);
  if (t > 32767) return {};
  best = t;
  std::vector<int32_t> sentences{0};
  if (t > 1) sentences.push_back(t - 1);
  if (t > 0) sentences.push_back(t);
  if (t + 1 < hit.documentLength) sentences.push_back(t + 1);
  return sentences;
}

}  // namespace Toveld
