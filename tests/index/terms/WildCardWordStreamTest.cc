/*
 * Checks which words a wildcard pattern draws from a term automaton, in which order, and which
 * patterns are refused. A fixed table pins down the syntax, including its odd corners. A small
 * backtracking matcher then serves as a second opinion: random patterns are run through the stream
 * and through that matcher over the same random words, and both must give the same sorted list.
 * The remaining cases cover words that match in many ways, lengths beyond the 254-unit limit and
 * an automaton without words.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "index/terms/SegmentWildCardWordStreamReader.h"
#include "index/terms/WildCardPattern.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/WordAutomata.h"
#include "tests/support/WordListStream.h"

namespace Toveld {
namespace {

using Testing::AutomatonOf;
using Testing::CollectWords;

std::vector<WString> Matches(const Ref<const TermAutomaton>& a, const WString& pattern) {
  // The pattern is read while the stream is made, so a malformed one raises its error here, before
  // any word is collected.
  SegmentWildCardWordStreamReader stream(a, pattern);
  return CollectWords(stream);
}

// Holds the words "a*" and "b?" themselves, so that a pattern taking these signs literally can be
// told from one using them as wildcards.
const std::vector<WString> kDictionary = {
    u"a",    u"ab",   u"abc", u"b",    u"ba",    u"bat",    u"cat", u"dat", u"mat", u"xat",
    u"car",  u"cars", u"cart", u"carts", u"cartss", u"a*",  u"b?",  u"bx",  u"xa", u"x",
};

struct Case {
  const char16_t* pattern;
  std::vector<WString> expected;
};

TEST(WildCardWordStreamTest, PatternTable) {
  Ref<const TermAutomaton> a = AutomatonOf(kDictionary);
  // Inside braces "*" and "?" are plain units, and empty alternatives are dropped: "x{,a}" gives
  // "xa" but not "x", and "{,}" matches nothing. In a class, units after a dash keep moving the
  // upper end of the range, so "[a-cx]" spans a to x and takes in "dat" and "mat".
  const std::vector<Case> cases = {
      {u"a*", {u"a", u"a*", u"ab", u"abc"}},
      {u"*", {u"a", u"a*", u"ab", u"abc", u"b", u"b?", u"ba", u"bat", u"bx", u"car", u"cars", u"cart", u"carts",
              u"cartss", u"cat", u"dat", u"mat", u"x", u"xa", u"xat"}},
      {u"**", {u"a", u"a*", u"ab", u"abc", u"b", u"b?", u"ba", u"bat", u"bx", u"car", u"cars", u"cart", u"carts",
               u"cartss", u"cat", u"dat", u"mat", u"x", u"xa", u"xat"}},
      {u"", {}},
      {u"[a-c]at", {u"bat", u"cat"}},
      {u"[^a-c]at", {u"dat", u"mat", u"xat"}},
      {u"[a-cx]at", {u"bat", u"cat", u"dat", u"mat", u"xat"}},
      {u"[bm]at", {u"bat", u"mat"}},
      {u"[ab-d]at", {u"bat", u"cat", u"dat"}},
      {u"[a-c-e]at", {u"bat", u"cat", u"dat"}},
      {u"{car,cart}s", {u"cars", u"carts"}},
      {u"{cart,car,car}", {u"car", u"cart"}},
      {u"{a*,b?}", {u"a*", u"b?"}},
      {u"x{,a}", {u"xa"}},
      {u"x{a,}", {u"xa"}},
      {u"{,}", {}},
      {u"?at", {u"bat", u"cat", u"dat", u"mat", u"xat"}},
      {u"c?r*", {u"car", u"cars", u"cart", u"carts", u"cartss"}},
      {u"*s", {u"cars", u"carts", u"cartss"}},
      {u"c*t*", {u"cart", u"carts", u"cartss", u"cat"}},
      {u"*a*", {u"a", u"a*", u"ab", u"abc", u"ba", u"bat", u"car", u"cars", u"cart", u"carts", u"cartss", u"cat",
                u"dat", u"mat", u"xa", u"xat"}},
      {u"?", {u"a", u"b", u"x"}},
      {u"zz*", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches(a, c.pattern), c.expected) << "pattern " << ToUtf8String(c.pattern);
  }
}

TEST(WildCardWordStreamTest, MalformedPatternsRaiseTheQuerySyntaxError) {
  Ref<const TermAutomaton> a = AutomatonOf(kDictionary);
  // Covers falling ranges, classes and braces left open, wildcards inside a class, a dash with no
  // unit before it, and empty braces. "[c-ea]" falls too, as its last unit moves the upper end
  // from e to a. "{,}" is not here: it is accepted and matches nothing.
  for (const char16_t* pattern : {u"[c-a]", u"[a", u"[c-ea]at", u"[", u"[^", u"[a?]", u"[*]", u"[-a]", u"[^-a]",
                                  u"a[bc", u"{", u"{ab", u"x{a,b", u"{}"}) {
    try {
      SegmentWildCardWordStreamReader stream(a, pattern);
      // Unlike FAIL, this does not leave the function, so the remaining patterns are still tried.
      ADD_FAILURE() << "accepted " << ToUtf8String(pattern);
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 8);
    }
  }
}

// A plain matcher of the same language: '*', '?', classes, alternatives.
class ReferenceGlob {
 public:
  // Turns the pattern into tokens. The pattern must be well formed: the inner loops run to the
  // closing "]" or "}" without testing for the end, and a dash needs a range before it to extend.
  explicit ReferenceGlob(const WString& pattern) {
    for (size_t i = 0; i < pattern.size();) {
      Token t;
      const WChar c = pattern[i++];
      if (c == u'*') {
        t.kind = Token::kStar;
      } else if (c == u'?') {
        t.kind = Token::kAny;
      } else if (c == u'[') {
        t.kind = Token::kClass;
        if (pattern[i] == u'^') {
          t.negated = true;
          ++i;
        }
        // Stays set for the rest of the class once a dash is seen. For "[a-cx]" the range goes
        // from a-a to a-c and then to a-x.
        bool range = false;
        while (pattern[i] != u']') {
          const WChar u = pattern[i++];
          if (u == u'-') {
            range = true;
          } else if (range) {
            t.ranges.back().second = u;
          } else {
            t.ranges.emplace_back(u, u);
          }
        }
        ++i;
      } else if (c == u'{') {
        t.kind = Token::kAlternatives;
        WString current;
        while (pattern[i] != u'}') {
          const WChar u = pattern[i++];
          if (u == u',') {
            // An empty alternative adds no string, so it cannot match the empty run of units.
            if (!current.empty()) t.strings.push_back(current);
            current.clear();
          } else {
            current.push_back(u);
          }
        }
        if (!current.empty()) t.strings.push_back(current);
        ++i;
      } else {
        // A plain unit is a class with the single range from itself to itself, which spares Match
        // a separate case.
        t.kind = Token::kClass;
        t.ranges.emplace_back(c, c);
      }
      tokens_.push_back(t);
    }
  }

  // Without the token check, an empty pattern would match an empty word.
  bool Matches(const WString& w) const { return !tokens_.empty() && Match(0, w, 0); }

 private:
  struct Token {
    enum Kind { kStar, kAny, kClass, kAlternatives } kind;
    bool negated = false;
    std::vector<std::pair<WChar, WChar>> ranges;
    std::vector<WString> strings;
  };

  // Tells whether the tokens from t on cover the word from at to its very end. Each case tries its
  // choices and recurses on the rest, which is affordable only because the test words have at most
  // six units.
  bool Match(size_t t, const WString& w, size_t at) const {
    if (t == tokens_.size()) return at == w.size();
    const Token& token = tokens_[t];
    switch (token.kind) {
      case Token::kStar:
        // Starting at the current place lets the star take nothing; running up to and including
        // the word's size lets it take all the rest.
        for (size_t k = at; k <= w.size(); ++k) {
          if (Match(t + 1, w, k)) return true;
        }
        return false;
      case Token::kAny:
        return at < w.size() && Match(t + 1, w, at + 1);
      case Token::kClass: {
        if (at >= w.size()) return false;
        bool in = false;
        for (auto [lo, hi] : token.ranges) in = in || (w[at] >= lo && w[at] <= hi);
        // For "[^a]" on b, in is false and negated is true, so they differ and the match goes on.
        return in != token.negated && Match(t + 1, w, at + 1);
      }
      case Token::kAlternatives:
        for (const WString& s : token.strings) {
          // compare clips the range at the word's end, so an alternative longer than the rest is
          // simply unequal. It accepts a start equal to the word's size, and at does not go beyond
          // that.
          if (w.compare(at, s.size(), s) == 0 && Match(t + 1, w, at + s.size())) return true;
        }
        return false;
    }
    return false;
  }

  std::vector<Token> tokens_;
};

TEST(WildCardWordStreamTest, MatchesAPlainGlobOverRandomVocabularies) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> length(1, 6);
  std::uniform_int_distribution<int> unit(0, 2);
  // All pieces are well formed, as the reference matcher requires. The star fills three of the
  // fifteen places, so it is drawn more often than the others.
  const std::vector<WString> pieces = {u"*",    u"?",      u"a",     u"b",     u"c",       u"[ab]",   u"[^a]",
                                       u"[b-c]", u"{a,bc}", u"{ab,a}", u"{,ca}", u"{a,ab,abc}", u"{c,cc}", u"*",
                                       u"*"};
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> pieceCount(1, 5);
  for (int round = 0; round < 300; ++round) {
    std::set<WString> vocabulary;
    for (int i = 0; i < 40; ++i) {
      WString w;
      for (int n = length(rng); n > 0; --n) w.push_back(static_cast<WChar>(u'a' + unit(rng)));
      vocabulary.insert(w);
    }
    WString pattern;
    for (int n = pieceCount(rng); n > 0; --n) pattern += pieces[piece(rng)];
    const ReferenceGlob glob(pattern);
    std::vector<WString> expected;
    // The set is walked in sorted order, which is also the order expected from the stream.
    for (const WString& w : vocabulary) {
      if (glob.Matches(w)) expected.push_back(w);
    }
    Ref<const TermAutomaton> a = AutomatonOf({vocabulary.begin(), vocabulary.end()});
    EXPECT_EQ(Matches(a, pattern), expected) << "pattern " << ToUtf8String(pattern);
  }
}

TEST(WildCardWordStreamTest, AWordMatchedInManyWaysComesOutOnce) {
  // Walking each way the stars can split the word would take C(40, 8) steps
  // and yield the word as often.
  const WString word = WString(40, u'a') + u"b";
  Ref<const TermAutomaton> a = AutomatonOf({word, WString(40, u'a')});
  WString pattern = u"*";
  for (int i = 0; i < 8; ++i) pattern += u"a*";
  // The closing b rules out the word made of a alone.
  EXPECT_EQ(Matches(a, pattern + u"b"), (std::vector<WString>{word}));
  // Now the last star can take the b or nothing, so both words match.
  EXPECT_EQ(Matches(a, pattern), (std::vector<WString>{WString(40, u'a'), word}));
  // Two alternatives that read the same units.
  Ref<const TermAutomaton> b = AutomatonOf({u"ccb", u"cccaac", u"cb"});
  // "ccb" can be read as "c", "c" and a star taking "b", or as "cc", "b" and an empty star; it
  // must still come out once.
  EXPECT_EQ(Matches(b, u"{c,cc}[b-c]*"), (std::vector<WString>{u"cb", u"ccb", u"cccaac"}));
}

TEST(WildCardWordStreamTest, LongWordsAndLongPatternsStayInBounds) {
  const WString w254(254, u'q');
  // The 300-unit word is over the automaton's limit, so three words remain.
  Ref<const TermAutomaton> a = AutomatonOf({w254, w254.substr(0, 100) + u"r", u"q", WString(300, u'q')});
  EXPECT_EQ(Matches(a, u"*").size(), 3u);
  // Needs at least two units, both ends being q, which excludes "q" and the word ending in r.
  EXPECT_EQ(Matches(a, u"q*q"), (std::vector<WString>{w254}));
  EXPECT_EQ(Matches(a, w254), (std::vector<WString>{w254}));
  EXPECT_TRUE(Matches(a, WString(255, u'q')).empty());
  EXPECT_TRUE(Matches(a, WString(3000, u'?')).empty());
  // A long list of alternatives, some longer than any word.
  WString alternatives = u"{";
  // The lengths are 1, 8, 15 and so on, passing from 253 to 260. The stored 254 is skipped, so
  // only "q" matches. The last comma leaves an empty alternative, which adds nothing.
  for (int n = 1; n < 400; n += 7) alternatives += WString(static_cast<size_t>(n), u'q') + u",";
  alternatives += u"}";
  EXPECT_EQ(Matches(a, alternatives), (std::vector<WString>{u"q"}));
}

TEST(WildCardWordStreamTest, AnEmptyAutomatonYieldsNothing) {
  Ref<const TermAutomaton> a = AutomatonOf({});
  // Even "*", which can match nothing at all, has no word to yield here.
  for (const char16_t* pattern : {u"*", u"?", u"a*", u"{a,b}"}) EXPECT_TRUE(Matches(a, pattern).empty());
}

}  // namespace
}  // namespace Toveld
