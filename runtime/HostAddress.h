// HostAddress: a host's IPv4 addresses and a port, the key of pooled
// connections.
//
// The host text (a dotted IPv4 address or a host name, 8-bit) is resolved
// once, when the address is made. A name that cannot be looked up gives the
// single address 0, to which connecting fails. Immutable after construction;
// safe to read from several threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Toveld {

class HostAddress {
 public:
  HostAddress(std::string host, int port);

  // True when every address of the shorter list occurs in the longer one.
  // The ports are not compared.
  bool Matches(const HostAddress& other) const;

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  // IPv4 addresses in network order, in the order the lookup gave them;
  // never empty.
  const std::vector<uint32_t>& addresses() const { return addresses_; }

 private:
  // A dotted IPv4 text is the whole list; otherwise the name is looked up.
  void Resolve();

  std::string host_;
  int port_;
  std::vector<uint32_t> addresses_;
};

}  // namespace Toveld
