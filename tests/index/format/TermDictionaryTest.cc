/*
 * Writes small term dictionaries, reads them back and compares the result with the terms that went
 * in, partly as raw bytes and partly as decoded entries. A dictionary is a pair of files: .id1
 * holds all the terms, and .id2 holds the last term of a full interval when another term follows
 * it, with the offset in .id1 where that following entry begins. WriteDictionary must have closed
 * the writer before DecodeAll opens a file. The parameterized tests run once per directory kind;
 * the damaged-entry test decodes hex strings and needs no directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "index/format/TermDictionaryWriter.h"
#include "index/format/TermEntryDecoder.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

struct Term {
  WString text;
  TermInfo info;
};

// `count` distinct terms in increasing order with growing offsets.
std::vector<Term> NumberedTerms(int count) {
  std::vector<Term> terms;
  for (int i = 0; i < count; ++i) {
    // TermInfo takes the document frequency, the prx offset and the frq offset, in that order.
    // Term 4 gets {5, 12, 14}. Both offsets grow with i, as the writer demands, and the zero
    // padding makes text order equal number order.
    terms.push_back({FormatWide(u"term%05d", i),
                     TermInfo{i % 7 + 1, static_cast<uint64_t>(3 * i), static_cast<uint64_t>(6 + 2 * i)}});
  }
  return terms;
}

void WriteDictionary(Directory& dir, const WString& name, const std::vector<Term>& terms,
                     int32_t interval = kDefaultTermIndexInterval) {
  TermDictionaryWriter writer(dir, name);
  // Set before the first term, so the interval holds for the whole dictionary.
  writer.SetIndexInterval(interval);
  for (const Term& term : terms) writer.AddTerm(term.text, term.info);
  writer.Close();
}

// An entry after decoding: the bytes are the full UTF-8 term with the shared prefix restored, not
// just the stored suffix.
struct DecodedEntry {
  std::string bytes;
  TermInfo info;
  uint64_t id1Offset;
  // Where the entry begins in its file.
  uint64_t start;
};

// withId1Offset has to match the file: true for .id2, whose entries carry one more value, false
// for .id1. With the wrong flag the decoder would lose step with the entries.
std::vector<DecodedEntry> DecodeAll(Directory& dir, const WString& fileName, bool withId1Offset, int32_t* count) {
  Ref<InputStream> in = dir.OpenInput(fileName);
  *count = ReadTermCount(*in);
  TermEntryDecoder decoder(in, withId1Offset);
  std::vector<DecodedEntry> entries;
  for (;;) {
    // Taken before Next, which moves the same stream past the entry. Tests compare this start with
    // the offsets stored in .id2.
    const uint64_t start = in->Position();
    if (!decoder.Next()) break;
    entries.push_back({decoder.TermBytes(), decoder.Info(), decoder.Id1Offset(), start});
  }
  // The terminator must be the last thing in the file.
  EXPECT_EQ(in->Remaining(), 0u);
  return entries;
}

class TermDictionaryTest : public DirectoryFixture {};

TEST_P(TermDictionaryTest, AnEmptyDictionaryIsACountAndTheTerminator) {
  WriteDictionary(*dir, u"en1", {});
  EXPECT_EQ(HexBytes(ReadAllBytes(*dir, u"en1.id1")), "00 00 00 00 FF FF FF FF 0F");
  EXPECT_EQ(HexBytes(ReadAllBytes(*dir, u"en1.id2")), "00 00 00 00 FF FF FF FF 0F");
}

TEST_P(TermDictionaryTest, EntriesSharePrefixesAndStoreTheFrqDifferenceFirst) {
  WriteDictionary(*dir, u"en1", {{u"apple", TermInfo{1, 0, 6}}, {u"apply", TermInfo{2, 10, 9}}});
  // The document frequency stands between the suffix and the offsets and is stored as it is, not
  // as a difference: 01 for apple, 02 for apply. The offsets are differences from the previous
  // term, so apply stores 9 - 6 = 3 and 10 - 0 = 10.
  EXPECT_EQ(HexBytes(ReadAllBytes(*dir, u"en1.id1")),
            "00 00 00 02 "
            "00 05 61 70 70 6C 65 01 06 00 "  // apple: frq 6 - 0, then prx 0 - 0
            "04 01 79 02 03 0A "              // apply: 4 shared bytes, "y", frq +3, prx +10
            "FF FF FF FF 0F");
}

TEST_P(TermDictionaryTest, TheIndexStartsWithTerm127) {
  // Term 127 fills the first default interval, but it is indexed only once a further term exists:
  // (128 - 1) / 128 is 0 entries, (129 - 1) / 128 is 1.
  for (int count : {128, 129}) {
    SCOPED_TRACE(count);
    const std::vector<Term> terms = NumberedTerms(count);
    WriteDictionary(*dir, u"en2", terms);
    int32_t id1Count = 0;
    int32_t id2Count = 0;
    const std::vector<DecodedEntry> id1 = DecodeAll(*dir, u"en2.id1", false, &id1Count);
    const std::vector<DecodedEntry> id2 = DecodeAll(*dir, u"en2.id2", true, &id2Count);
    EXPECT_EQ(id1Count, count);
    ASSERT_EQ(id1.size(), static_cast<size_t>(count));
    if (count == 128) {
      EXPECT_EQ(id2Count, 0);
      EXPECT_TRUE(id2.empty());
      EXPECT_EQ(HexBytes(ReadAllBytes(*dir, u"en2.id2")), "00 00 00 00 FF FF FF FF 0F");
    } else {
      EXPECT_EQ(id2Count, 1);
      ASSERT_EQ(id2.size(), 1u);
      EXPECT_EQ(id2[0].bytes, ToUtf8String(terms[127].text));
      EXPECT_EQ(id2[0].info, terms[127].info);
      // The offset leads to the entry after the indexed term, because the index entry already
      // holds term 127 itself.
      EXPECT_EQ(id2[0].id1Offset, id1[128].start);
    }
  }
}

TEST_P(TermDictionaryTest, IndexEntriesLetAReaderContinueInTheDictionary) {
  const std::vector<Term> terms = NumberedTerms(23);
  WriteDictionary(*dir, u"en3", terms, 5);
  int32_t count = 0;
  const std::vector<DecodedEntry> index = DecodeAll(*dir, u"en3.id2", true, &count);
  ASSERT_EQ(index.size(), 4u);  // terms 4, 9, 14, 19
  for (size_t k = 0; k < index.size(); ++k) {
    SCOPED_TRACE(k);
    const size_t term = 5 * k + 4;
    EXPECT_EQ(index[k].bytes, ToUtf8String(terms[term].text));
    Ref<InputStream> in = dir->OpenInput(u"en3.id1");
    in->Seek(index[k].id1Offset);
    TermEntryDecoder decoder(in, false);
    // An .id1 entry is stored relative to the term before it, so a decoder that starts in the
    // middle needs that term as its base. For k = 0 the base is term00004 with {5, 12, 14}; the
    // next entry adds 3 to prx and 2 to frq, which gives term00005 with 15 and 16.
    decoder.SetBase(index[k].bytes, index[k].info, 0);
    ASSERT_TRUE(decoder.Next());
    EXPECT_EQ(UTF8ToWide(decoder.TermBytes()), terms[term + 1].text);
    EXPECT_EQ(decoder.Info(), terms[term + 1].info);
  }
}

TEST_P(TermDictionaryTest, OffsetsThatDoNotGrowRaise24Or25) {
  ClearErrorTemplatesForTesting();
  // A template is stored under its code plus 2. These texts show which check failed and that the
  // previous term is named before the refused one.
  InsertErrorTemplate(24 + 2, u"prx %s %s");
  InsertErrorTemplate(25 + 2, u"frq %s %s");
  struct Case {
    const char* what;
    // Compared with alpha's prx 20 and frq 10.
    TermInfo second;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"repeated prx offset", TermInfo{1, 20, 30}, 24},
      {"smaller prx offset", TermInfo{1, 19, 30}, 24},
      {"repeated frq offset", TermInfo{1, 21, 10}, 25},
      {"both repeated: prx first", TermInfo{1, 20, 10}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TermDictionaryWriter writer(*dir, u"en4");
      writer.AddTerm(u"alpha", TermInfo{1, 20, 10});
      try {
        writer.AddTerm(u"beta", c.second);
        ADD_FAILURE() << "no error";
      } catch (const ServerRuntimeError& e) {
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.code == 24 ? u"prx alpha beta" : u"frq alpha beta");
      }
      // Offsets of 0 are never refused, and the refused term left nothing.
      writer.AddTerm(u"gamma", TermInfo{1, 0, 0});
      writer.Close();
    }
    int32_t count = 0;
    const std::vector<DecodedEntry> entries = DecodeAll(*dir, u"en4.id1", false, &count);
    ASSERT_EQ(entries.size(), 2u);
    // The count in the header covers alpha and gamma only, so a refused term is not counted
    // either.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(entries[1].bytes, "gamma");
  }
  ClearErrorTemplatesForTesting();
}

TEST_P(TermDictionaryTest, LongTermsAreNeverCut) {
  // 511 CJK units take 1533 bytes of UTF-8; longer terms are kept whole too.
  WString longest(kMaxTermUnits, u'\u4E2D');
  // Begins with all of `longest`, so it sorts right after it and shares a prefix of 1533 bytes.
  WString longer = longest + u"\u4E2D\u4E2Dx";
  WString ascii(2000, u'z');
  const std::vector<Term> terms = {{u"a", TermInfo{1, 0, 6}},
                                   {ascii, TermInfo{1, 4, 8}},
                                   {longest, TermInfo{1, 8, 10}},
                                   {longer, TermInfo{1, 12, 12}}};
  ASSERT_TRUE(std::is_sorted(terms.begin(), terms.end(), [](auto& a, auto& b) { return a.text < b.text; }));
  WriteDictionary(*dir, u"en5", terms);
  int32_t count = 0;
  const std::vector<DecodedEntry> entries = DecodeAll(*dir, u"en5.id1", false, &count);
  ASSERT_EQ(entries.size(), terms.size());
  EXPECT_EQ(entries[2].bytes.size(), kMaxTermKeyBytes);
  for (size_t i = 0; i < terms.size(); ++i) EXPECT_EQ(UTF8ToWide(entries[i].bytes), terms[i].text) << i;
}

TEST_P(TermDictionaryTest, RandomDictionariesReadBackExactly) {
  // The fixed seed gives the same dictionaries on each run.
  std::mt19937 random(11);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // The set drops duplicates and keeps the texts in the increasing order the dictionary needs;
    // the loop below runs until enough distinct ones exist.
    std::set<WString> texts;
    const int wanted = static_cast<int>(random() % 700);
    while (static_cast<int>(texts.size()) < wanted) {
      WString text;
      const int length = static_cast<int>(random() % 10) + 1;
      for (int i = 0; i < length; ++i) {
        // Half the units come from a to d, the rest from two ranges that take 2 and 3 bytes in
        // UTF-8. So few choices make shared prefixes common.
        const uint32_t pick = random() % 4;
        text.push_back(static_cast<WChar>(pick < 2    ? u'a' + random() % 4
                                          : pick == 2 ? 0x100 + random() % 3
                                                      : 0xAC00 + random() % 3));
      }
      texts.insert(text);
    }
    std::vector<Term> terms;
    uint64_t frq = 6;
    uint64_t prx = 0;
    for (const WString& text : texts) {
      terms.push_back({text, TermInfo{static_cast<int32_t>(random() % 1000) + 1, prx, frq}});
      frq += 1 + random() % 100000;
      // A step can reach 2^32, so the prx offsets soon need more than 32 bits.
      prx += 1 + random() % 5000000000ull;
    }
    const int32_t interval = round % 2 == 0 ? kDefaultTermIndexInterval : 1 + static_cast<int32_t>(random() % 9);
    WriteDictionary(*dir, u"en6", terms, interval);

    int32_t count = 0;
    const std::vector<DecodedEntry> id1 = DecodeAll(*dir, u"en6.id1", false, &count);
    ASSERT_EQ(id1.size(), terms.size());
    EXPECT_EQ(count, static_cast<int32_t>(terms.size()));
    for (size_t i = 0; i < terms.size(); ++i) {
      ASSERT_EQ(UTF8ToWide(id1[i].bytes), terms[i].text) << i;
      ASSERT_EQ(id1[i].info, terms[i].info) << i;
    }
    const std::vector<DecodedEntry> id2 = DecodeAll(*dir, u"en6.id2", true, &count);
    // The last term is never indexed, hence the - 1: 10 terms at interval 3 give 9 / 3 = 3
    // entries, for terms 2, 5 and 8. An empty dictionary is handled apart because 0 - 1 would wrap
    // around in size_t.
    const size_t expected = terms.empty() ? 0 : (terms.size() - 1) / static_cast<size_t>(interval);
    ASSERT_EQ(id2.size(), expected);
    EXPECT_EQ(count, static_cast<int32_t>(expected));
    for (size_t k = 0; k < id2.size(); ++k) {
      const size_t term = (k + 1) * static_cast<size_t>(interval) - 1;
      ASSERT_EQ(UTF8ToWide(id2[k].bytes), terms[term].text) << k;
      ASSERT_EQ(id2[k].info, terms[term].info) << k;
      ASSERT_EQ(id2[k].id1Offset, id1[term + 1].start) << k;
    }
  }
}

TEST(TermEntryDecoderTest, DamagedEntriesRaise15) {
  // The first entry of the first case is valid, "ab", and the second claims 3 shared bytes of its
  // 2. The suffix length in the second case is 2^28 - 1 with two bytes left. The frequency in the
  // third is 0x8FFFFFFF, above the int32 maximum.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"prefix longer than the previous term", "00 02 61 62 01 00 00  03 01 63 01 00 00  FF FF FF FF 0F"},
      {"suffix beyond the file", "00 FF FF FF 7F 61 62"},
      {"document frequency beyond int32", "00 01 61 FF FF FF FF 08 00 00"},
      {"no terminator", "00 01 61 01 00 00"},
  };
  for (const auto& [what, hex] : cases) {
    SCOPED_TRACE(what);
    TermEntryDecoder decoder(StreamOver(ParseHex(hex)), false);
    try {
      // Runs on past valid entries, since the first and last cases fail only at the second call.
      // Without a terminator Next must throw, not report a normal end.
      while (decoder.Next()) {
      }
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
    }
  }
  // As an int32 this count is negative.
  EXPECT_THROW(ReadTermCount(*StreamOver(ParseHex("80 00 00 00"))), ServerRuntimeError);
}

INSTANTIATE_TEST_SUITE_P(, TermDictionaryTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
