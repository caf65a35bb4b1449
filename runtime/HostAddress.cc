/*
 * Turns host text into a list of distinct IPv4 addresses at construction and compares two such
 * lists as sets. Matching does no lookup of its own.
 */
#include "runtime/HostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

namespace Toveld {

HostAddress::HostAddress(std::string host, int port) : host_(std::move(host)), port_(port) { Resolve(); }

void HostAddress::Resolve() {
  addresses_.clear();
  in_addr dotted{};
  if (inet_pton(AF_INET, host_.c_str(), &dotted) == 1) {
    addresses_.push_back(dotted.s_addr);
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the lookup from listing an address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (!host_.empty() && getaddrinfo(host_.c_str(), nullptr, &hints, &found) == 0) {
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
      if (a->ai_family != AF_INET) continue;
      const uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      if (std::find(addresses_.begin(), addresses_.end(), address) == addresses_.end()) {
        addresses_.push_back(address);
      }
    }
    freeaddrinfo(found);
  }
  // Matches relies on this entry: an empty list would pass its all_of test against every host.
  if (addresses_.empty()) addresses_.push_back(0);
}

bool HostAddress::Matches(const HostAddress& other) const {
  // {A, B} matches {C, B, A}, but not {A, C}. On equal sizes this object's list counts as the
  // shorter.
  const auto& shorter = addresses_.size() <= other.addresses_.size() ? addresses_ : other.addresses_;
  const auto& longer = &shorter == &addresses_ ? other.addresses_ : addresses_;
  return std::all_of(shorter.begin(), shorter.end(), [&](uint32_t a) {
    return std::find(longer.begin(), longer.end(), a) != longer.end();
  });
}

}  // namespace Toveld
