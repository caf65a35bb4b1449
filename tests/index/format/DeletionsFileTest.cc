/*
 * Checks the storage of a segment's deleted documents: a deleted count, a word count and then a
 * bitmap in which document d owns bit d. Bitmaps are written to bytes and read back, and hand-made
 * hex streams cover short, damaged and contradictory files. The document count is not stored, so
 * the reader gets it from its caller and uses it to size the bitmap and to check the stored
 * numbers. Content that does not fit raises error 15.
 */
#include <gtest/gtest.h>

#include <random>

#include "index/format/DeletionsFile.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::kNoError;

TEST(DeletionsFileTest, HeaderIntsAndLittleEndianWords) {
  // The word count is documents / 32 + 1, so even an empty segment has one word, and 32 documents
  // have a second word that stays clear.
  EXPECT_EQ(DeletionWordCount(0), 1u);
  EXPECT_EQ(DeletionWordCount(31), 1u);
  EXPECT_EQ(DeletionWordCount(32), 2u);
  EXPECT_EQ(DeletionWordCount(33), 2u);

  // 32 documents, 0, 5 and 31 deleted: two words.
  const uint32_t words[] = {0x80000021u, 0};
  const ByteVector bytes = BytesWrittenBy([&](OutputStream& out) { WriteDeletions(out, 3, words); });
  // The two header ints have their high byte first, the words their low byte first: bits 0, 5 and
  // 31 make 0x80000021, stored as 21 00 00 80.
  EXPECT_EQ(HexBytes(bytes), "00 00 00 03 00 00 00 02 21 00 00 80 00 00 00 00");

  const Deletions read = ReadDeletions(*StreamOver(bytes), 32);
  EXPECT_EQ(read.deletedCount, 3);
  EXPECT_EQ(read.words, (std::vector<uint32_t>{0x80000021u, 0}));
}

TEST(DeletionsFileTest, RandomBitmapsReadBack) {
  std::mt19937 random(2);
  for (int32_t documents : {0, 1, 31, 32, 33, 64, 1000}) {
    SCOPED_TRACE(documents);
    std::vector<uint32_t> words(DeletionWordCount(documents), 0);
    int32_t deleted = 0;
    for (int32_t d = 0; d < documents; ++d) {
      if (random() % 3 == 0) {
        // Document 33 is bit 1 of word 1: 33 >> 5 is 1 and 33 & 31 is 1.
        words[static_cast<size_t>(d >> 5)] |= 1u << (d & 31);
        ++deleted;
      }
    }
    const ByteVector bytes = BytesWrittenBy([&](OutputStream& out) { WriteDeletions(out, deleted, words); });
    EXPECT_EQ(bytes.size(), 8 + 4 * words.size());
    const Deletions read = ReadDeletions(*StreamOver(bytes), documents);
    EXPECT_EQ(read.deletedCount, deleted);
    EXPECT_EQ(read.words, words);
  }
}

TEST(DeletionsFileTest, FewerStoredWordsLeaveTheRestClear) {
  // The single stored word is 0x10000, which marks document 16. A segment of 100 documents needs 4
  // words, so the reader fills in three clear ones.
  const Deletions read = ReadDeletions(*StreamOver(ParseHex("00 00 00 01 00 00 00 01 00 00 01 00")), 100);
  EXPECT_EQ(read.deletedCount, 1);
  EXPECT_EQ(read.words, (std::vector<uint32_t>{0x10000u, 0, 0, 0}));
}

TEST(DeletionsFileTest, FilesThatDoNotFitTheSegmentRaise15) {
  struct Case {
    const char* what;
    const char* hex;
    int32_t documents;
  };
  // A bitmap for 40 documents has 2 words, so a third is refused even though it is zero. In the
  // third case the five set bits agree with the count of 5, but the segment has only 4 documents.
  const std::vector<Case> cases = {
      {"more words than the bitmap", "00 00 00 01 00 00 00 03 01 00 00 00 00 00 00 00 00 00 00 00", 40},
      {"huge word count", "00 00 00 01 7F FF FF FF 01 00 00 00", 40},
      {"more deleted than documents", "00 00 00 05 00 00 00 01 1F 00 00 00", 4},
      {"negative deleted count", "FF FF FF FF 00 00 00 01 00 00 00 00", 4},
      {"cut short", "00 00 00 01 00 00 00 02 01 00 00 00", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ReadDeletions(*StreamOver(ParseHex(c.hex)), c.documents);
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
    }
  }
}

// The stored count must be the number of the segment's documents whose bit
// is set: the segment's live count comes from it. Bits past the last
// document stand for no document and are not counted.
TEST(DeletionsFileTest, ACountThatDisagreesWithTheBitsRaises15NamingTheFile) {
  struct Case {
    const char* what;
    const char* hex;
    int32_t documents;
    bool accepted;
  };
  // 0x11 sets bits 0 and 4. With 4 documents bit 4 stands for none, so a count of 1 is accepted
  // and 2 is refused. In the third case the byte 80 of the second word is bit 39, the last of 40
  // documents, and the count of 1 misses it.
  const std::vector<Case> cases = {
      {"count above the bits", "00 00 00 02 00 00 00 01 01 00 00 00", 40, false},
      {"count below the bits", "00 00 00 01 00 00 00 02 03 00 00 00 00 00 00 00", 40, false},
      {"a bit of the second word left out", "00 00 00 01 00 00 00 02 01 00 00 00 80 00 00 00", 40, false},
      {"a bit past the last document counted", "00 00 00 02 00 00 00 01 11 00 00 00", 4, false},
      {"a bit past the last document not counted", "00 00 00 01 00 00 00 01 11 00 00 00", 4, true},
      {"every document of a full word", "00 00 00 20 00 00 00 02 FF FF FF FF 00 00 00 00", 32, true},
  };
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WString message;
    const int32_t code =
        ErrorCodeOf([&] { ReadDeletions(*StreamOver(ParseHex(c.hex), u"en4.del"), c.documents); }, &message);
    if (c.accepted) {
      EXPECT_EQ(code, kNoError);
    } else {
      EXPECT_EQ(code, 15);
      EXPECT_NE(message.find(u"en4.del"), WString::npos);
    }
  }
  ClearErrorTemplatesForTesting();
}

}  // namespace
}  // namespace Toveld
