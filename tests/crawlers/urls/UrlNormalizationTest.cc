// URL resolution, normalisation and fingerprints: one page, one spelling.
#include "crawlers/urls/UrlNormalization.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/Fingerprint.h"

namespace Toveld {
namespace {

struct UrlCase {
  const char* base;  // null: NormalizeUrl(url) alone
  const char* url;
  const char* expected;
};

TEST(UrlNormalization, ResolvesAndNormalizes) {
  const UrlCase cases[] = {
      // Scheme and host lower-cased, the path kept as written.
      {nullptr, "HTTP://WWW.Example.COM/Path/A.html", "http://www.example.com/Path/A.html"},
      // Default ports go with their colon, other ports stay.
      {nullptr, "http://x.com:80/a", "http://x.com/a"},
      {nullptr, "https://x.com:80/a", "https://x.com/a"},
      {nullptr, "http://x.com:8080/a", "http://x.com:8080/a"},
      {nullptr, "http://x.com:800/a", "http://x.com:800/a"},
      {nullptr, "gopher://x.com:70/a", "gopher://x.com/a"},
      {nullptr, "ftp://x.com:21/a", "ftp://x.com/a"},
      {nullptr, "ftp://x.com:80/a", "ftp://x.com:80/a"},
      {nullptr, "http://x.com:/a", "http://x.com/a"},
      {nullptr, "http://x.com:", "http://x.com"},
      // A dot ending the host name goes, before a port too.
      {nullptr, "http://x.com./a", "http://x.com/a"},
      {nullptr, "http://X.com.:80/a", "http://x.com/a"},
      {nullptr, "http://x.com..:80/a", "http://x.com/a"},
      // The user part is kept as written; its colon is not the port's.
      {nullptr, "http://User:PW@X.Com:80/a", "http://User:PW@x.com/a"},
      // Dot segments and repeated slashes.
      {nullptr, "http://x.com/a/./b/../c//d", "http://x.com/a/c/d"},
      {nullptr, "http://x.com/a/b/..", "http://x.com/a/"},
      {nullptr, "http://x.com/a/.", "http://x.com/a/"},
      {nullptr, "http://x.com/a/../../b", "http://x.com/b"},
      {nullptr, "http://x.com/../../a", "http://x.com/a"},
      {nullptr, "http://x.com/..", "http://x.com"},
      // A root's single slash goes, also where the other steps leave one.
      {nullptr, "http://x.com/", "http://x.com"},
      {nullptr, "http://x.com/a/..", "http://x.com"},
      {nullptr, "http://x.com/./", "http://x.com"},
      {nullptr, "http://x.com//", "http://x.com"},
      {nullptr, "http://x.com//./", "http://x.com"},
      {nullptr, "http://x.com//a", "http://x.com//a"},
      {nullptr, "http://x.com/?q", "http://x.com/?q"},
      // Parameters, query and fragment are never rewritten, nor is a URL
      // that a query carries.
      {nullptr, "http://x.com/a/b/../c?x=/p/../q//r", "http://x.com/a/c?x=/p/../q//r"},
      {nullptr, "http://x.com/a/b/../c?x=/p/../q;z", "http://x.com/a/c?x=/p/../q;z"},
      {nullptr, "http://x.com/a;p/../b", "http://x.com/a;p/../b"},
      {nullptr, "http://x.com/r?u=http://Y.com:80/a/../b", "http://x.com/r?u=http://Y.com:80/a/../b"},
      {nullptr, "http://X.com?Q=A:80", "http://x.com?Q=A:80"},
      // "news:" is lower-cased after its '@' only (or whole without one).
      {nullptr, "news:Alt.Test@NEWS.Example.COM", "news:Alt.Test@news.example.com"},
      {nullptr, "news:COMP.Lang", "news:comp.lang"},
      {nullptr, "", ""},

      // Relative links join the base's folder or site.
      {"http://x.com/a/b.html", "c.html", "http://x.com/a/c.html"},
      {"http://x.com/a/b.html", "/c.html", "http://x.com/c.html"},
      {"http://x.com/a/b.html", "../c.html", "http://x.com/c.html"},
      {"http://x.com/a/b.html", "..", "http://x.com"},
      {"http://x.com/a/b.html", "/", "http://x.com"},
      {"http://x.com", "a", "http://x.com/a"},
      {"http://x.com/a/b", "c/d:e", "http://x.com/a/c/d:e"},
      {"http://x.com/a/b", "?x:y", "http://x.com/a/b?x:y"},
      // The base's query is not part of its folder, even with a '/' in it.
      {"http://x.com/dir/page.asp?id=3/4", "other.asp", "http://x.com/dir/other.asp"},
      {"http://x.com?id=3/4", "other.asp", "http://x.com/other.asp"},
      {"http://x.com?id=3", "/a", "http://x.com/a"},
      {"http://x.com/a/b#c/d", "e", "http://x.com/a/e"},
      // The fragment is cut.
      {"http://x.com/a/b.html", "c.html#top", "http://x.com/a/c.html"},
      // Links are read as browsers read them (ParsedUrlTest), then
      // normalised.
      {"http://x.com/a/b.html", "sp ace.html", "http://x.com/a/sp%20ace.html"},
      {"http://x.com/a/b.html", "c\\d.html", "http://x.com/a/c/d.html"},
      {"http://x.com/a/b.html", "\tc\n.ht\nml ", "http://x.com/a/c.html"},
      {"http://x.com:8080/a/b.html", "//Y.com:8080/z", "http://y.com:8080/z"},
      {"http://x.com/a/b.html", "//", ""},
      {"http://x.com/a/b.html", "http://Y.com/./a//b/", "http://y.com/a/b/"},
      // A ':' before any '/', '?' or '#' makes the link absolute.
      {"http://x.com/a/b.html", "HTTP://Y.com:80/#frag", "http://y.com"},
      {"http://x.com/a/", "mailto:someone@x.com", "mailto:someone@x.com"},
      {"http://x.com/a/b", "c:d/e", "c:d/e"},
      {"x.com/a", "http://Y.com/", "http://y.com"},
      // A relative link needs a base with "://".
      {"x.com/a", "b", ""},
      {"", "/b", ""},
  };
  for (const UrlCase& c : cases) {
    std::string result;
    if (c.base == nullptr) {
      result = c.url;
      NormalizeUrl(result);
    } else {
      result = ResolveUrl(c.base, c.url);
    }
    EXPECT_EQ(result, c.expected) << (c.base ? c.base : "(normalise)") << " + " << c.url;
  }
}

// A normalised URL is its own normal form, and so is a resolved one: one
// page has one stored spelling, whose fingerprint is that of every spelling
// that normalises to it. URLs are put together from pieces that the steps
// treat specially: schemes, hosts with ports, users and dots, dot segments,
// repeated slashes, parameters, queries and fragments.
TEST(UrlNormalization, NormalisingAgainChangesNothing) {
  const std::vector<std::string> schemes = {"http://", "HTTP://", "https://", "ftp://", "file:///", "x:/",
                                            "news:",   "mailto:", ""};
  const std::vector<std::string> hosts = {"h",   "H.", "h..", "h:80",   "h.:80", "h:",
                                          "u@H", "",   "...", "a.B:21", "h:8080"};
  const std::vector<std::string> segments = {"", ".", "..", "a", "B.html", "...", ".a", "a.", "..b"};
  const std::vector<std::string> tails = {"", "/", "?q", "?a/../b", ";p", "#f", "#", "?"};
  std::mt19937 random(20240611);
  const auto pick = [&random](const std::vector<std::string>& pieces) { return pieces[random() % pieces.size()]; };
  const auto path = [&] {
    std::string text;
    for (size_t i = random() % 6; i > 0; --i) text += (random() % 4 == 0 ? "//" : "/") + pick(segments);
    return text;
  };
  for (int i = 0; i < 200000; ++i) {
    const std::string url = pick(schemes) + pick(hosts) + path() + pick(tails);
    std::string once = url;
    NormalizeUrl(once);
    std::string twice = once;
    NormalizeUrl(twice);
    ASSERT_EQ(twice, once) << url;
    ASSERT_EQ(UrlFingerprint(url), UrlFingerprint(once)) << url;

    std::string link = path();
    if (!link.empty() && random() % 2 == 0) link.erase(0, 1);  // relative to the base's folder
    const std::string resolved = ResolveUrl(url, link + pick(tails));
    std::string again = resolved;
    NormalizeUrl(again);
    ASSERT_EQ(again, resolved) << url << " + " << link;
  }
}

// The path and query keep their letter case, as the web has them; the
// scheme and host fold, and so does every spelling that normalises alike.
// States written before filed URLs folded.
TEST(UrlNormalization, FingerprintKeepsTheLetterCaseOfPathAndQuery) {
  const uint64_t fp = UrlFingerprint("http://x.com/Path/a.html?Q");
  EXPECT_EQ(fp, Fingerprint64OfCString("http://x.com/Path/a.html?Q"));
  EXPECT_EQ(UrlFingerprint("HTTP://X.COM/Path/a.html?Q"), fp);
  EXPECT_EQ(UrlFingerprint("http://x.com:80/Path/./b/../a.html?Q"), fp);
  EXPECT_NE(UrlFingerprint("http://x.com/path/a.html?Q"), fp);
  EXPECT_NE(UrlFingerprint("http://x.com/Path/a.html?q"), fp);
  EXPECT_EQ(CaseFoldedUrlFingerprint("HTTP://X.com:80/Path/A.html?Q"),
            Fingerprint64OfCString("http://x.com/path/a.html?q"));
  EXPECT_EQ(CaseFoldedUrlFingerprint("http://x.com/page.html"), UrlFingerprint("http://x.com/page.html"));
}

TEST(UrlNormalization, IsHttpUrlIgnoresCase) {
  EXPECT_TRUE(IsHttpUrl("http://x.com"));
  EXPECT_TRUE(IsHttpUrl("HTTP://x.com"));
  EXPECT_TRUE(IsHttpUrl("hTtP://"));
  EXPECT_FALSE(IsHttpUrl("https://x.com"));
  EXPECT_FALSE(IsHttpUrl("http:/x.com"));
  EXPECT_FALSE(IsHttpUrl("mailto:a@x.com"));
  EXPECT_FALSE(IsHttpUrl(""));
}

}  // namespace
}  // namespace Toveld
