/*
 * Exercises files whose bytes live in one-kilobyte pool blocks: writing, reading, mapping, and
 * giving the blocks back. The fixture's directory hands out the files, emptied when opened with
 * false and as they stand when opened with true. File objects, views and the directory's name
 * entry can each keep the same data alive, and its blocks return to the pool once none of them
 * does. That pool is shared beyond a single test, so block counts are compared with an earlier
 * reading, not with fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/RAMDirectory.h"
#include "runtime/RAMFile.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

class RAMFileTest : public testing::Test {
 protected:
  Ref<RAMFile> Create(const WString& name) {
    // The temporary returned by OpenFile lives until the end of the full expression, so the file
    // is still held while the second Ref takes it over.
    return Ref<RAMFile>(static_cast<RAMFile*>(dir->OpenFile(name, false).get()));
  }
  // Fills `count` pool blocks with `value` and gives them back, so that the
  // next blocks handed out hold old data.
  static void DirtyPoolBlocks(int count, uint8_t value) {
    // All blocks are taken before the first is freed. Freeing inside the first loop could hand out
    // the same block each time and dirty only that one.
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i) {
      blocks.push_back(RAMBlockPool().Allocate());
      std::memset(blocks.back(), value, kRAMBlockSize);
    }
    for (void* block : blocks) RAMBlockPool().Free(block);
  }

  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
};

TEST_F(RAMFileTest, WritesFillOneKilobyteBlocksAndReadsStopAtTheEnd) {
  Ref<RAMFile> file = Create(u"a");
  std::vector<uint8_t> data(3000);
  // The pattern does not repeat in step with the blocks: they begin with 0, 20 and 40, so swapped
  // blocks would show. The 3000 bytes fill two blocks and 952 bytes of a third.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  file->Write(data.data(), 3000, 0);
  EXPECT_EQ(file->Data()->BlockCount(), 3u);
  EXPECT_EQ(file->Length(), 3000u);

  std::vector<uint8_t> back(3000);
  file->Read(back.data(), 3000, 0);
  EXPECT_EQ(back, data);
  file->Read(back.data(), 0, 3000);  // nothing to read at the end: fine

  InsertErrorTemplate(13 + 2, u"%lu at %I64u in %ls");
  try {
    file->Read(back.data(), 1, 3000);
    FAIL();
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 13);
    // The template receives the requested length, the offset and a fixed name, not the name the
    // file was opened under.
    EXPECT_EQ(e.message, u"1 at 3000 in <RAM File>");
  }
  ClearErrorTemplatesForTesting();
}

TEST_F(RAMFileTest, WritePastTheEndAppendsZeroedGapBlocks) {
  // Eight dirty blocks are more than the six that both files below use, so a gap left unzeroed can
  // show up as 0xAB.
  DirtyPoolBlocks(8, 0xAB);
  Ref<RAMFile> file = Create(u"a");
  const char tail[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Offset 5000 is byte 904 of the fifth block, so four whole blocks and the start of the fifth
  // form the gap.
  file->Write(tail, 10, 5000);
  EXPECT_EQ(file->Data()->BlockCount(), 5u);
  EXPECT_EQ(file->Length(), 5010u);
  std::vector<char> all(5010);
  file->Read(all.data(), 5010, 0);
  EXPECT_EQ(std::vector<char>(all.begin(), all.begin() + 5000), std::vector<char>(5000, 0));
  EXPECT_EQ(std::memcmp(all.data() + 5000, tail, 10), 0);

  // A gap inside the last block is zeroed too.
  Ref<RAMFile> small = Create(u"b");
  small->Write(tail, 10, 0);
  small->Write(tail, 10, 500);
  std::vector<char> gap(490);
  small->Read(gap.data(), 490, 10);
  EXPECT_EQ(gap, std::vector<char>(490, 0));
}

TEST_F(RAMFileTest, EmptyWriteChangesNothing) {
  Ref<RAMFile> file = Create(u"a");
  // The offset lies far past the end, yet without bytes to write no gap is filled and no block is
  // taken.
  file->Write("", 0, 4096);
  EXPECT_EQ(file->Length(), 0u);
  EXPECT_EQ(file->Data()->BlockCount(), 0u);
}

TEST_F(RAMFileTest, MappingOneBlockPointsIntoItAndMoreBlocksAreCopied) {
  Ref<RAMFile> file = Create(u"one");
  file->Write("abcdefgh", 8, 0);
  // Takes an offset and a length. Bytes 2 to 4 lie in one block, so the view can point straight at
  // them.
  Ref<MappedFile> view = file->Map(2, 3);
  EXPECT_FALSE(static_cast<MappedRAMFile*>(view.get())->Owned());
  EXPECT_EQ(view->Data(), reinterpret_cast<uint8_t*>(file->Data()->Block(0)) + 2);
  EXPECT_EQ(std::memcmp(view->Data(), "cde", 3), 0);

  Ref<RAMFile> two = Create(u"two");
  std::vector<uint8_t> data(1500);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3);
  two->Write(data.data(), 1500, 0);
  Ref<MappedFile> copy = two->Map(0, 0);  // 0: the whole file
  EXPECT_TRUE(static_cast<MappedRAMFile*>(copy.get())->Owned());
  EXPECT_EQ(std::memcmp(copy->Data(), data.data(), 1500), 0);
  // The range crosses the block border at 1024, so 24 bytes come from the first block and 76 from
  // the second.
  Ref<MappedFile> part = two->Map(1000, 100);
  EXPECT_EQ(std::memcmp(part->Data(), data.data() + 1000, 100), 0);

  // 1400 + 101 is one byte past the end of 1500, and 5 + 4 below is one past 8.
  EXPECT_THROW(two->Map(1400, 101), ServerRuntimeError);
  EXPECT_THROW(file->Map(5, 4), ServerRuntimeError);
}

TEST_F(RAMFileTest, OverwritingReturnsTheOldBlocksToThePool) {
  Ref<RAMFile> file = Create(u"a");
  std::vector<char> data(4000, 'x');
  file->Write(data.data(), 4000, 0);
  file = nullptr;
  // The handle is gone, but the directory still holds the data, so this count includes its four
  // blocks.
  const int32_t inUse = RAMBlockPool().InUse();
  Ref<File> again = dir->OpenFile(u"a", false);
  EXPECT_EQ(again->Length(), 0u);
  EXPECT_EQ(RAMBlockPool().InUse(), inUse - 4);
  EXPECT_EQ(dir->FileLength(u"a"), 0u);
}

TEST_F(RAMFileTest, OpenFilesAndViewsOutliveTheirName) {
  Ref<RAMFile> writer = Create(u"a");
  writer->Write("hello", 5, 0);
  Ref<File> reader = dir->OpenFile(u"a", true);
  Ref<MappedFile> view = dir->OpenMappedFile(u"a", true);
  const int32_t inUse = RAMBlockPool().InUse();
  ASSERT_TRUE(dir->DeleteFile(u"a"));
  EXPECT_FALSE(dir->FileExists(u"a"));
  char back[5];
  reader->Read(back, 5, 0);
  EXPECT_EQ(std::memcmp(back, "hello", 5), 0);
  EXPECT_EQ(std::memcmp(view->Data(), "hello", 5), 0);
  // Deleting removes only the name. The writer, the reader and the view still hold the single
  // block, which goes back after all three are dropped.
  EXPECT_EQ(RAMBlockPool().InUse(), inUse);
  writer = nullptr;
  reader = nullptr;
  view = nullptr;
  EXPECT_EQ(RAMBlockPool().InUse(), inUse - 1);
}

}  // namespace
}  // namespace Toveld
