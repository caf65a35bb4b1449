// Links read as browsers read them: relative references, the characters
// people write into links, hosts and ports.
#include "crawlers/urls/ParsedUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace Toveld {
namespace {

// Runs ParsedUrl::Parse over tables of inputs and compares what comes back with fixed texts. In
// the first test a row may name a base, which is parsed on its own and then handed by pointer to
// the parse of the link; a null base leaves the input to stand alone. The outcome is either the
// URL's Href() or a refusal with a reason. The second test pins the exact wording of some of those
// reasons.
struct LinkCase {
  const char* base;  // null: the input alone
  const char* input;
  const char* href;  // null: no URL
};

TEST(ParsedUrl, ReadsLinksAsBrowsersDo) {
  // The page carries a query so that the rows can tell what a link inherits: an empty link and
  // "#part" keep ?q=1, "?other" replaces it, and a link with a path drops it.
  const char* const page = "http://example.org/dir/page.html?q=1";
  // A literal such as "a\x01" "b.html" is split because a hex escape takes in every hex digit that
  // follows, so the b would become part of the character.
  const LinkCase cases[] = {
      // Relative references.
      {page, "other.html", "http://example.org/dir/other.html"},
      {page, "/top.html", "http://example.org/top.html"},
      {page, "../up.html", "http://example.org/up.html"},
      {page, "../../../../up.html", "http://example.org/up.html"},
      {page, "./", "http://example.org/dir/"},
      {page, "", "http://example.org/dir/page.html?q=1"},
      {page, "#part", "http://example.org/dir/page.html?q=1"},
      {page, "?other", "http://example.org/dir/page.html?other"},
      {page, "a/%2e%2E/b", "http://example.org/dir/b"},
      {page, "a/.%2e", "http://example.org/dir/"},
      {page, "a/%2e/b", "http://example.org/dir/a/b"},
      // Another host under the page's scheme, however many slashes.
      {page, "//localhost:23297/off.html", "http://localhost:23297/off.html"},
      {page, "\\\\other.org\\x", "http://other.org/x"},
      {page, "///other.org/x", "http://other.org/x"},
      {page, "http:other.html", "http://example.org/dir/other.html"},
      {page, "http:/other.org/x", "http://example.org/other.org/x"},
      {nullptr, "http:/other.org/x", "http://other.org/x"},
      // What people write into links.
      {page, "sp ace.html", "http://example.org/dir/sp%20ace.html"},
      {page, "  lead.html \n", "http://example.org/dir/lead.html"},
      {page, "ta\tb\nle\r.html", "http://example.org/dir/table.html"},
      {page, "dir\\file.html", "http://example.org/dir/dir/file.html"},
      {page, "a\"b<c>d`e{f}g^h.html", "http://example.org/dir/a%22b%3Cc%3Ed%60e%7Bf%7Dg%5Eh.html"},
      {page, "x.html?a b\"'<>", "http://example.org/dir/x.html?a%20b%22%27%3C%3E"},
      {page, "x.html?`{}^|\\", "http://example.org/dir/x.html?`{}^|\\"},
      {page, "100%.html", "http://example.org/dir/100%.html"},
      {page, "caf\xC3\xA9.html", "http://example.org/dir/caf\xC3\xA9.html"},
      {page, "a\x01" "b.html", "http://example.org/dir/a%01b.html"},
      // Schemes that are kept as written, and what is not followed at all.
      {page, "javascript:alert(1)", "javascript:alert(1)"},
      {page, "MailTo:someone@example.org", "mailto:someone@example.org"},
      {page, "data:text/html,<b>x</b>#f", "data:text/html,<b>x</b>"},
      {page, "HTTPS://Example.ORG:443/A", "https://example.org/A"},
      // Hosts and ports.
      {nullptr, "HTTP://User:Pw@Example.ORG:80/P?Q", "http://User:Pw@example.org/P?Q"},
      {nullptr, "http://a@b@host/", "http://a%40b@host/"},
      {nullptr, "http://ex%41mple.org/", "http://example.org/"},
      {nullptr, "http://host:0080/", "http://host/"},
      {nullptr, "http://host:8080", "http://host:8080/"},
      {nullptr, "http://host:0/", "http://host:0/"},
      {nullptr, "http://host:/", "http://host/"},
      {nullptr, "http://0x7f.1/", "http://127.0.0.1/"},
      {nullptr, "http://2130706433/", "http://127.0.0.1/"},
      {nullptr, "http://0177.0.0.01/", "http://127.0.0.1/"},
      {nullptr, "http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
      {nullptr, "http://[2001:DB8::1:0:0:1]:81/", "http://[2001:db8::1:0:0:1]:81/"},
      {nullptr, "http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
      {nullptr, "http://b\xC3\xBC" "cher.de/", "http://b\xC3\xBC" "cher.de/"},
      // No URL.
      {nullptr, "page.html", nullptr},
      {nullptr, "//host/", nullptr},
      {nullptr, "http://", nullptr},
      {nullptr, "http:///", nullptr},
      {nullptr, "http://user@/", nullptr},
      {nullptr, "http://exa mple.org/", nullptr},
      {nullptr, "http://a<b/", nullptr},
      {nullptr, "http://%25/", nullptr},
      {nullptr, "http://host:65536/", nullptr},
      {nullptr, "http://host:8o/", nullptr},
      {nullptr, "http://256.0.0.1/", nullptr},
      {nullptr, "http://1.2.3.4.5/", nullptr},
      {nullptr, "http://1.2.3.09/", nullptr},
      {nullptr, "http://[1::2::3]/", nullptr},
      {nullptr, "http://[::1/", nullptr},
      {"mailto:someone@example.org", "page.html", nullptr},
  };
  for (const LinkCase& c : cases) {
    ParsedUrl base;
    if (c.base != nullptr) {
      // A base that does not parse ends the whole test here, as the row's link would have nothing
      // to be resolved against.
      ASSERT_TRUE(ParsedUrl::Parse(c.base, nullptr, base)) << c.base;
    }
    ParsedUrl url;
    std::string failure;
    // The base goes in as a null pointer, not as an empty ParsedUrl, when the row has none. The
    // difference shows in "http:/other.org/x": with the page it is a path on example.org, alone it
    // names the host other.org.
    const bool parsed = ParsedUrl::Parse(c.input, c.base != nullptr ? &base : nullptr, url, &failure);
    if (c.href == nullptr) {
      // Href() is printed only if the parse succeeded against expectation, so it shows what the
      // input was taken for.
      EXPECT_FALSE(parsed) << c.input << " read as " << url.Href();
      // A refusal must come with some reason; its wording is left to the next test.
      EXPECT_FALSE(failure.empty()) << c.input;
    } else {
      EXPECT_TRUE(parsed) << c.input << ": " << failure;
      EXPECT_EQ(url.Href(), c.href) << c.input;
    }
  }
}

// The texts are compared whole, so a change of wording in the parser must be made here too. Code
// 32 is the blank inside "exa mple.org", and 99999 is quoted back as written.
TEST(ParsedUrl, TellsWhyAnInputIsNoUrl) {
  const struct {
    const char* input;
    const char* failure;
  } cases[] = {
      {"page.html", "it is relative, and there is no URL to resolve it against"},
      {"http://", "it names no host"},
      {"http://exa mple.org/", "its host holds the character of code 32, which no host name may hold"},
      {"http://host:99999/", "its port 99999 is beyond 65535"},
  };
  for (const auto& c : cases) {
    ParsedUrl url;
    // Declared anew for each row, so that a reason left by the row before cannot satisfy the
    // comparison.
    std::string failure;
    EXPECT_FALSE(ParsedUrl::Parse(c.input, nullptr, url, &failure)) << c.input;
    EXPECT_EQ(failure, c.failure) << c.input;
  }
}

}  // namespace
}  // namespace Toveld
