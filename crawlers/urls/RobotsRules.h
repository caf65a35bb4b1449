// RobotsRules: the Disallow rules that a site's robots.txt gives the
// crawler's agent name, and the test of a URL against them.
//
// Rules are literal prefixes, never patterns: each becomes an absolute URL
// against the crawl's root, and a URL is disallowed when it begins with one
// of them (byte comparison). Any robots.txt text is accepted; one that does
// not begin with a "User-agent:" line gives no rules.
//
// Which records count: rules of "*" records are collected until a record
// names the agent (exactly, case-sensitively); that record empties the list
// and collects its own rules; a later "*" record empties it again and
// collects its rules. A "*" record after a record naming the agent, with no
// "*" record before, adds its rules to that record's. Reading ends at the
// first line that is neither "User-agent:" nor "Disallow:" (an "Allow:" line,
// say); the rules read so far stand.
//
// Thread-safety: one object belongs to one crawl thread.
#pragma once

#include <string>
#include <vector>

namespace Toveld {

class RobotsRules {
 public:
  // Reads a robots.txt body (0-terminated) for `agent`, replacing the rules
  // read before; relative rules are resolved against `rootUrl`. A null text
  // leaves no rules.
  void Parse(const std::string& agent, const std::string& rootUrl, const char* text);

  // Whether the URL begins with the absolute URL of any rule; false when
  // there are no rules.
  bool IsDisallowed(const std::string& url) const;

  const std::string& Agent() const { return agent_; }
  // The Disallow values collected for the agent, as written.
  const std::vector<std::string>& Rules() const { return rules_; }

 private:
  void ParseRecords(const char* text);

  std::string agent_;
  std::vector<std::string> rules_;
  std::vector<std::string> disallowedPrefixes_;
};

}  // namespace Toveld
