// QueueEntry: one page waiting in the web crawl's URL queue.
#pragma once

#include <cstdint>
#include <string>

namespace Toveld {

struct QueueEntry {
  // A page known from the previous crawl, named by the fingerprint under
  // which its state filed it: a link of an unchanged page's record.
  static constexpr int32_t kKnownPage = 0;
  // A page named by its URL (the previous crawl may know it too).
  static constexpr int32_t kNewPage = 1;

  int32_t kind = kKnownPage;
  // The URL fingerprint as the previous state files it; kind 0 only.
  uint64_t fingerprint = 0;
  // Kind 1 only.
  std::string url;
  // Links from the root; kind 1 only (a known page of kind 0 keeps the
  // distance recorded in the previous crawl).
  int32_t hops = 0;
};

}  // namespace Toveld
