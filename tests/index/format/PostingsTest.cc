/*
 * Checks how posting lists are stored: documents and frequencies go to ".frq", positions,
 * sentences and payloads to ".prx". The layout tests encode one term and compare hex, which fixes
 * the block rules around ten documents. The round trip writes many terms into one pair of files,
 * keeps the offsets from FinishTerm in a term dictionary, and decodes each list from there.
 * Writing follows a fixed order: StartTerm, then AddPosting with its occurrences, then FinishTerm.
 * The last test feeds damaged lists to the decoder and expects error 15.
 */
#include <gtest/gtest.h>

#include <random>

#include "index/format/PostingsDecoder.h"
#include "index/format/PostingsWriter.h"
#include "index/format/SegmentFileNames.h"
#include "index/format/TermDictionaryWriter.h"
#include "index/format/TermEntryDecoder.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

struct Occurrence {
  int32_t position;
  int32_t sentence;
  // An empty payload means that none was given; the writer then stores zero bytes in its place.
  std::vector<uint8_t> payload;
};

struct Posting {
  int32_t document;
  std::vector<Occurrence> occurrences;
};

using PostingList = std::vector<Posting>;

void WritePostings(PostingsWriter& writer, const PostingList& postings) {
  for (const Posting& posting : postings) {
    // The frequency is announced before the occurrences, and exactly that many must follow.
    writer.AddPosting(posting.document, static_cast<int32_t>(posting.occurrences.size()));
    for (const Occurrence& o : posting.occurrences)
      writer.AddOccurrence(o.position, o.sentence, o.payload.empty() ? nullptr : o.payload.data());
  }
}

// The ".frq" (without header) and ".prx" bytes of one term's postings.
struct TermBytes {
  std::string frq;
  std::string prx;
};

TermBytes EncodeOneTerm(const PostingList& postings, int32_t payloadSize = 0) {
  ByteVector prxBytes;
  // The writer fills two streams at once, so one capture runs inside the other; prxBytes is
  // complete once the inner one returns.
  ByteVector frqBytes = BytesWrittenBy([&](OutputStream& frq) {
    prxBytes = BytesWrittenBy([&](OutputStream& prx) {
      PostingsWriter writer(frq, prx, payloadSize);
      writer.StartTerm();
      WritePostings(writer, postings);
      const TermInfo info = writer.FinishTerm();
      EXPECT_EQ(info.docFreq, static_cast<int32_t>(postings.size()));
      EXPECT_EQ(info.frqOffset, 0u);
      EXPECT_EQ(info.prxOffset, 0u);
    });
  });
  return {HexBytes(frqBytes), HexBytes(prxBytes)};
}

// Documents 1..n, each once at position 5 of sentence 2.
PostingList SimpleList(int n) {
  PostingList list;
  for (int d = 1; d <= n; ++d) list.push_back({d, {{5, 2, {}}}});
  return list;
}

std::string Repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (out.empty() ? "" : " ") + unit;
  return out;
}

TEST(PostingsLayoutTest, SkipBlocksOfNineTenAndElevenDocuments) {
  // Nine documents: no skip data at all.
  TermBytes nine = EncodeOneTerm(SimpleList(9));
  // A posting is coded as twice the distance to the previous document, plus 1 if its frequency is
  // 1. Document 1 counts from 0, so each of these steps by one and gives 2 x 1 + 1 = 03.
  EXPECT_EQ(nine.frq, Repeat("03", 9));
  EXPECT_EQ(nine.prx, Repeat("05 02", 9));

  // Ten: one full block. Skip entry 2 x 10 + 1 = 21, then 9 bytes of
  // postings; the tenth (freq 1) adds nothing.
  TermBytes ten = EncodeOneTerm(SimpleList(10));
  EXPECT_EQ(ten.frq, "15 09 " + Repeat("03", 9));
  // The first byte is the length of the block in ".prx": ten pairs of position and sentence make
  // 20, or 0x14. Positions start afresh with each document.
  EXPECT_EQ(ten.prx, "14 " + Repeat("05 02", 10));

  // Eleven: the full block, then a short block of one posting that still
  // starts with a skip entry (23 - 21 = 2) and a length.
  TermBytes eleven = EncodeOneTerm(SimpleList(11));
  EXPECT_EQ(eleven.frq, "15 09 " + Repeat("03", 9) + " 02 01 03");
  EXPECT_EQ(eleven.prx, "14 " + Repeat("05 02", 10) + " 02 05 02");
}

TEST(PostingsLayoutTest, FreqsAndTheLastPostingOfAFullBlock) {
  // A posting with freq 3: an even code followed by VInt 3.
  PostingList three = {{4, {{1, 2, {}}, {3, 2, {}}, {7, 3, {}}}}};
  TermBytes one = EncodeOneTerm(three);
  EXPECT_EQ(one.frq, "08 03");
  // Later occurrences are stored as differences within the document: positions 1, 3, 7 become 1,
  // 2, 4 and sentences 2, 2, 3 become 2, 0, 1.
  EXPECT_EQ(one.prx, "01 02 02 00 04 01");

  // A full block whose last posting has freq 3 ends with that freq only;
  // its skip entry carries 2 x 10 + 0.
  PostingList list = SimpleList(9);
  list.push_back({10, {{1, 2, {}}, {2, 2, {}}, {3, 2, {}}}});
  TermBytes block = EncodeOneTerm(list);
  // The length 0A covers nine codes and the trailing frequency. In ".prx", 9 x 2 + 6 = 24 bytes
  // give 0x18.
  EXPECT_EQ(block.frq, "14 0A " + Repeat("03", 9) + " 03");
  EXPECT_EQ(block.prx, "18 " + Repeat("05 02", 9) + " 01 02 01 00 01 00");

  // The next block's skip entry is the difference of the raw values (601 -
  // 20), and its first posting is coded against the block's last document
  // ((300 - 10) x 2 + 1).
  list.push_back({300, {{9, 4, {}}}});
  TermBytes next = EncodeOneTerm(list);
  // Both differences come to 581 here, which is 4 x 128 + 69 and is written as C5 04. The 02
  // between them is the length of the short block.
  EXPECT_EQ(next.frq, "14 0A " + Repeat("03", 9) + " 03 C5 04 02 C5 04");
}

TEST(PostingsLayoutTest, PayloadBytesFollowEachOccurrence) {
  // Document 0 with two occurrences gets the code 0 and then the frequency 2. The second
  // occurrence has no payload, so two zero bytes fill its place and keep the width constant.
  PostingList list = {{0, {{0, 1, {0xAA, 0xBB}}, {2, 1, {}}}}};
  TermBytes bytes = EncodeOneTerm(list, 2);
  EXPECT_EQ(bytes.frq, "00 02");
  EXPECT_EQ(bytes.prx, "00 01 AA BB 02 00 00 00");
}

TEST(PostingsLayoutTest, FrqHeader) {
  // The version is a big-endian Int32; the skip interval and the payload size follow in one byte
  // each. The payload size is a VInt, so 89 10 below stands for 9 + 16 x 128 = 2057.
  EXPECT_EQ(HexBytes(BytesWrittenBy([](OutputStream& out) { WriteFrqHeader(out, 3); })), "00 00 00 08 0A 03");
  const SegmentFormat format = ReadFrqHeader(*StreamOver(ParseHex("00 00 00 08 0A 03")));
  EXPECT_EQ(format.version, 8);
  EXPECT_EQ(format.skipInterval, 10);
  EXPECT_EQ(format.payloadSize, 3);
  // A payload beyond the largest any index may hold, or no skip interval.
  EXPECT_THROW(ReadFrqHeader(*StreamOver(ParseHex("00 00 00 08 0A 89 10"))), ServerRuntimeError);
  EXPECT_THROW(ReadFrqHeader(*StreamOver(ParseHex("00 00 00 08 00 00"))), ServerRuntimeError);
}

// Decodes the whole list of a term of a segment of `documentCount`
// documents.
PostingList DecodeTerm(Directory& dir, const WString& name, const TermInfo& info, const SegmentFormat& format,
                       int32_t documentCount) {
  // The decoder gets streams of its own, since it moves through both files from the offsets in
  // info.
  PostingsDecoder decoder(dir.OpenInput(SegmentFileName(name, kFrqExtension)),
                          dir.OpenInput(SegmentFileName(name, kPrxExtension)), info, format, documentCount);
  PostingList list;
  while (decoder.NextPosting()) {
    Posting& posting = list.emplace_back();
    posting.document = decoder.Document();
    while (decoder.NextOccurrence()) {
      Occurrence& o = posting.occurrences.emplace_back();
      o.position = decoder.Position();
      o.sentence = decoder.Sentence();
      o.payload = decoder.Payload();
    }
    EXPECT_EQ(static_cast<int32_t>(posting.occurrences.size()), decoder.Freq());
  }
  return list;
}

// The written list must come first: its payloads are padded with zeros to the full size before
// comparing, while those of the decoded list are taken as they are.
bool SameList(const PostingList& a, const PostingList& b, int32_t payloadSize) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].document != b[i].document || a[i].occurrences.size() != b[i].occurrences.size()) return false;
    for (size_t k = 0; k < a[i].occurrences.size(); ++k) {
      const Occurrence& x = a[i].occurrences[k];
      const Occurrence& y = b[i].occurrences[k];
      std::vector<uint8_t> payload = x.payload;
      payload.resize(static_cast<size_t>(payloadSize), 0);
      if (x.position != y.position || x.sentence != y.sentence || payload != y.payload) return false;
    }
  }
  return true;
}

class PostingsRoundTripTest : public DirectoryFixture {};

TEST_P(PostingsRoundTripTest, RandomSegmentsReadBackThroughTheDictionary) {
  std::mt19937 random(3);
  for (int32_t payloadSize : {0, 3}) {
    SCOPED_TRACE(payloadSize);
    // Terms with list lengths around the block boundaries and a few long
    // lists; some terms get no posting and must not appear.
    const std::vector<int> lengths = {1, 9, 10, 11, 19, 20, 21, 0, 2, 137, 1000, 0, 30, 5, 10};
    std::vector<std::pair<WString, PostingList>> terms;
    for (size_t t = 0; t < lengths.size(); ++t) {
      PostingList list;
      int32_t document = static_cast<int32_t>(random() % 3);
      for (int i = 0; i < lengths[t]; ++i) {
        Posting& posting = list.emplace_back();
        posting.document = document;
        // Gaps are at least 1, so documents strictly increase. Some reach 100000 and need codes of
        // several bytes.
        document += 1 + static_cast<int32_t>(random() % (i % 7 == 0 ? 100000 : 4));
        const int freq = random() % 3 == 0 ? 1 + static_cast<int>(random() % 6) : 1;
        int32_t position = static_cast<int32_t>(random() % 50);
        int32_t sentence = 1 + static_cast<int32_t>(random() % 3);
        for (int k = 0; k < freq; ++k) {
          Occurrence& o = posting.occurrences.emplace_back();
          o.position = position;
          o.sentence = sentence;
          // Steps of up to 300 make position differences of one and of two bytes, and the sentence
          // stays or moves on by one.
          position += 1 + static_cast<int32_t>(random() % 300);
          sentence += static_cast<int32_t>(random() % 2);
          if (payloadSize > 0 && random() % 2 == 0) {
            for (int b = 0; b < payloadSize; ++b) o.payload.push_back(static_cast<uint8_t>(random()));
          }
        }
      }
      // Zero-padded numbers keep the terms in ascending order, and the last letter takes two bytes
      // in UTF-8.
      terms.push_back({FormatWide(u"t%03d\u00E9", static_cast<int>(t)), std::move(list)});
    }

    {
      Ref<OutputStream> frq = dir->CreateOutput(u"en9.frq");
      Ref<OutputStream> prx = dir->CreateOutput(u"en9.prx");
      WriteFrqHeader(*frq, payloadSize);
      TermDictionaryWriter dictionary(*dir, u"en9");
      dictionary.SetIndexInterval(4);
      PostingsWriter writer(*frq, *prx, payloadSize);
      for (const auto& [text, list] : terms) {
        writer.StartTerm();
        WritePostings(writer, list);
        const TermInfo info = writer.FinishTerm();
        // A term without postings is left out of the dictionary: 2 of the 15 lists are empty, so
        // 13 entries are expected when reading.
        if (info.docFreq > 0) dictionary.AddTerm(text, info);
      }
      frq->Close();
      prx->Close();
      dictionary.Close();
    }

    const SegmentFormat format = ReadFrqHeader(*dir->OpenInput(u"en9.frq"));
    EXPECT_EQ(format.payloadSize, payloadSize);
    Ref<InputStream> id1 = dir->OpenInput(u"en9.id1");
    // The count stands in front of the entries and must be read off before the decoder starts.
    ReadTermCount(*id1);
    TermEntryDecoder entries(id1, false);
    for (const auto& [text, list] : terms) {
      if (list.empty()) continue;
      ASSERT_TRUE(entries.Next());
      ASSERT_EQ(UTF8ToWide(entries.TermBytes()), text);
      ASSERT_EQ(entries.Info().docFreq, static_cast<int32_t>(list.size()));
      // The list's last document is the last the bound lets through.
      const int32_t documentCount = list.back().document + 1;
      EXPECT_TRUE(SameList(list, DecodeTerm(*dir, u"en9", entries.Info(), format, documentCount), payloadSize))
          << "term of " << list.size() << " postings";
    }
    EXPECT_FALSE(entries.Next());
  }
}

INSTANTIATE_TEST_SUITE_P(, PostingsRoundTripTest, AllDirectoryKinds(), DirectoryKindName);

TEST(PostingsDecoderTest, DamagedListsRaise15) {
  const SegmentFormat format;
  struct Case {
    const char* what;
    std::string frq;
    std::string prx;
    int32_t docFreq;
    // Documents must stay below this number; the default lets through everything up to 2147483646.
    int32_t documentCount = 0x7FFFFFFF;
  };
  const std::string block = Repeat("03", 9);
  const std::string positions = Repeat("05 02", 10);
  // The valid block is 15 09 with nine codes, and 14 with ten pairs. Case four claims 21 + 4 = 25,
  // document 12, while its posting leads to document 11. A code of 01 is a distance of zero. FE FF
  // FF FF 0F is 2 x 2147483647, and the next step would leave Int32. In the last case 03 05 leads
  // to documents 1 and 3, but a segment of 3 ends at 2.
  const std::vector<Case> cases = {
      {"block length shorter than its postings", "15 08 03 03 03 03 03 03 03 03 03", "14 05 02", 10},
      {"block length beyond the file", "15 7F " + block, "14 " + positions, 10},
      {"prx block length wrong", "15 09 " + block, "13 " + positions, 10},
      {"skip entry disagrees with a short block", "15 09 " + block + " 04 01 03", "14 " + positions + " 02 05 02", 11},
      {"documents not increasing", "03 01 03", "05 02 05 02", 2},
      {"freq of zero", "02 00", "", 1},
      {"document beyond int32", "FE FF FF FF 0F 01 03", "05 02 05 02", 2},
      {"document 3 of a segment of 3", "03 05", "05 02 05 02", 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The decoder is built outside the try block, so an error from the constructor would not count
    // as the expected one.
    PostingsDecoder decoder(StreamOver(ParseHex(c.frq), u"x.frq"), StreamOver(ParseHex(c.prx), u"x.prx"),
                            TermInfo{c.docFreq, 0, 0}, format, c.documentCount);
    try {
      // No occurrence is requested, so NextPosting itself must notice the wrong ".prx" block
      // length.
      while (decoder.NextPosting()) {
      }
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
    }
  }
}

}  // namespace
}  // namespace Toveld
