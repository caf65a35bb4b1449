// When streams touch their file: buffering thresholds, seeks inside the
// buffer, and closing errors.
#include <gtest/gtest.h>

#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Forwards to a memory file and records every transfer; fails writes on
// demand.
class RecordingFile : public File {
 public:
  // Comparable, so that a test can check the whole list of transfers, with their sizes, places and
  // order, at once.
  struct Transfer {
    uint32_t length;
    uint64_t offset;
    bool operator==(const Transfer&) const = default;
  };

  // The name given to the base is the one the log text is checked for when closing fails.
  explicit RecordingFile(Ref<File> inner) : File(u"recorded", kCreate), inner_(std::move(inner)) {}

  void Read(void* buffer, uint32_t length, uint64_t offset) override {
    // Noted before forwarding, so a read that throws is on record too.
    reads.push_back({length, offset});
    inner_->Read(buffer, length, offset);
  }
  void Write(const void* buffer, uint32_t length, uint64_t offset) override {
    // Throws before the record and before the memory file is touched, so a failed write leaves no
    // trace in either.
    if (failWrites) throw ServerRuntimeError(14, length, offset, u"recorded");
    writes.push_back({length, offset});
    inner_->Write(buffer, length, offset);
  }
  // Only counts; the call is not passed on.
  void Flush() override { ++flushes; }
  uint64_t Length() override { return inner_->Length(); }
  time_t ModificationTime() override { return inner_->ModificationTime(); }
  // Mapped access goes to the memory file directly and adds nothing to `reads`.
  Ref<MappedFile> Map(uint64_t offset, uint64_t length) override { return inner_->Map(offset, length); }

  std::vector<Transfer> reads;
  std::vector<Transfer> writes;
  int flushes = 0;
  bool failWrites = false;

 private:
  Ref<File> inner_;
};

class StreamBufferingTest : public testing::Test {
 protected:
  Ref<RecordingFile> NewFile(size_t initialBytes = 0) {
    Ref<File> inner = dir->OpenFile(u"f", false);
    if (initialBytes > 0) {
      std::vector<uint8_t> bytes(initialBytes);
      // Each byte is its offset modulo 256, so a test can work out what a position holds: 500
      // gives 244.
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
      inner->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    }
    // Wrapped only after the bytes are in place, so filling the file does not show up in `writes`.
    return MakeRef<RecordingFile>(inner);
  }

  Ref<Directory> dir = MakeRef<RAMDirectory>();
};

using Transfer = RecordingFile::Transfer;

TEST_F(StreamBufferingTest, LargeWriteGoesStraightToTheFile) {
  Ref<RecordingFile> file = NewFile();
  OutputStream out(file);
  std::vector<uint8_t> data(3000, 1);
  out.WriteBytes(data.data(), data.size());
  EXPECT_EQ(file->writes, (std::vector<Transfer>{{3000, 0}}));
  out.Close();
  // The data had already gone out, so Close has nothing left to write and only flushes.
  EXPECT_EQ(file->writes.size(), 1u);
  EXPECT_EQ(file->flushes, 1);
}

TEST_F(StreamBufferingTest, MediumWriteFillsFlushesAndKeepsTheRest) {
  Ref<RecordingFile> file = NewFile();
  OutputStream out(file);
  // More than the 1024-byte buffer but below the 2048 at which writes go direct: one full buffer
  // is written and 1500 - 1024 = 476 bytes stay.
  std::vector<uint8_t> data(1500, 1);
  out.WriteBytes(data.data(), data.size());
  EXPECT_EQ(file->writes, (std::vector<Transfer>{{1024, 0}}));
  EXPECT_EQ(out.Length(), 1500u);  // flushes the 476 bytes kept
  EXPECT_EQ(file->writes, (std::vector<Transfer>{{1024, 0}, {476, 1024}}));
}

TEST_F(StreamBufferingTest, ThresholdCountsWhatIsAlreadyBuffered) {
  Ref<RecordingFile> file = NewFile();
  OutputStream out(file);
  // 2000 alone is below 2048, so only the 48 bytes already waiting bring the sum to the limit.
  std::vector<uint8_t> data(2000, 1);
  out.WriteBytes(data.data(), 48);
  out.WriteBytes(data.data(), 2000);  // 48 + 2000 reaches 2048: flush, then direct
  EXPECT_EQ(file->writes, (std::vector<Transfer>{{48, 0}, {2000, 48}}));
}

TEST_F(StreamBufferingTest, LargeReadGoesStraightToTheFileAndSeekInsideTheBufferDoesNot) {
  Ref<RecordingFile> file = NewFile(5000);
  Ref<InputStream> in = InputStream::Open(file);
  EXPECT_EQ(in->ReadByte(), 0);
  EXPECT_EQ(file->reads, (std::vector<Transfer>{{1024, 0}}));
  in->Seek(500);
  EXPECT_EQ(in->ReadByte(), static_cast<uint8_t>(500));
  in->Seek(0);
  EXPECT_EQ(in->ReadByte(), 0);
  EXPECT_EQ(file->reads.size(), 1u);  // both seeks stayed inside the buffer

  std::vector<uint8_t> big(1024);
  // The position is 1, so the buffer still has 1023 of the 1024 bytes. The file is asked for all
  // of them from offset 1 and the buffered ones are not used.
  in->ReadBytes(big.data(), big.size());
  EXPECT_EQ(file->reads, (std::vector<Transfer>{{1024, 0}, {1024, 1}}));
  EXPECT_EQ(big[0], 1);
  // The position is now 1 + 1024 = 1025, so the next buffer must start there and not at the end of
  // the old one.
  EXPECT_EQ(in->ReadByte(), static_cast<uint8_t>(1025));
  EXPECT_EQ(file->reads.back(), (Transfer{1024, 1025}));
}

TEST_F(StreamBufferingTest, LastBufferStopsAtTheEndOfTheFile) {
  Ref<RecordingFile> file = NewFile(1500);
  Ref<InputStream> in = InputStream::Open(file, 1000);
  in->Seek(1200);
  in->ReadByte();
  // Only 1500 - 1200 = 300 bytes are left, and the file must not be asked for more.
  EXPECT_EQ(file->reads, (std::vector<Transfer>{{300, 1200}}));
}

// A mapped stream's clones read through the mapping alone (never through
// File::Read), each at its own position, and stay bounded by the length:
// past the end they raise 15, and a seek back reads again.
TEST_F(StreamBufferingTest, MappedClonesReadNothingThroughTheFileAndStopAtItsEnd) {
  Ref<RecordingFile> file = NewFile(5000);
  Ref<InputStream> source = InputStream::OpenMapped(file);
  // Done before cloning, so both clones start at 3000.
  source->Seek(3000);
  Ref<InputStream> a = source->Clone();
  Ref<InputStream> b = source->Clone();
  EXPECT_EQ(a->ReadByte(), static_cast<uint8_t>(3000));
  // One byte from 3000 and then 1999 more end exactly at 5000, so the next read is the first one
  // past the end.
  std::vector<uint8_t> rest(1999);
  a->ReadBytes(rest.data(), rest.size());
  EXPECT_EQ(rest.back(), static_cast<uint8_t>(4999));
  EXPECT_EQ(Testing::ErrorCodeOf([&] { a->ReadByte(); }), 15);
  // Reading through `a` moved neither the other clone nor the source.
  EXPECT_EQ(b->Position(), 3000u);
  EXPECT_EQ(source->Position(), 3000u);

  b->Seek(4998);
  // An int takes four bytes and only 4998 and 4999 are left.
  EXPECT_EQ(Testing::ErrorCodeOf([&] { b->ReadInt(); }), 15);
  b->Seek(4000);
  // 4000 + 1001 is one byte past the end, while `rest` has room for it: the length of the file is
  // the limit here.
  EXPECT_EQ(Testing::ErrorCodeOf([&] { b->ReadBytes(rest.data(), 1001); }), 15);
  // Seeking past the end raises nothing; the read that follows does.
  b->Seek(6000);
  EXPECT_EQ(Testing::ErrorCodeOf([&] { b->ReadByte(); }), 15);
  b->Seek(10);
  EXPECT_EQ(b->ReadByte(), 10);
  EXPECT_TRUE(file->reads.empty());

  // The source is dropped at the end of this statement, so the clone must work without it.
  Ref<InputStream> empty = InputStream::OpenMapped(NewFile())->Clone();
  EXPECT_EQ(empty->Length(), 0u);
  EXPECT_EQ(Testing::ErrorCodeOf([&] { empty->ReadByte(); }), 15);
}

TEST_F(StreamBufferingTest, CloseReportsAFailedWriteAndTheDestructorSwallowsIt) {
  ScopedServerTree server;  // the general log goes to a temporary tree
  Ref<RecordingFile> file = NewFile();
  {
    Ref<OutputStream> out = MakeRef<OutputStream>(file);
    // The four bytes stay in the buffer, so the failure set up next is first met by Close.
    out->WriteInt(7);
    file->failWrites = true;
    try {
      out->Close();
      FAIL();
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 14);
    }
    // Dropping the stream tries once more and logs instead of throwing.
  }
  // Both attempts, from Close and from the destructor, failed before a write was recorded.
  EXPECT_TRUE(file->writes.empty());
  EXPECT_NE(server.GeneralLogText().find("Closing output file recorded failed (error 14)"), std::string::npos);
}

TEST_F(StreamBufferingTest, DestructorClosesOnlyWhatWasWrittenSinceClose) {
  Ref<RecordingFile> file = NewFile();
  {
    OutputStream out(file);
    out.WriteInt(1);
    out.Close();
  }
  // Nothing was written after Close, so the destructor adds no second flush.
  EXPECT_EQ(file->flushes, 1);
  {
    OutputStream out(file);
    out.WriteInt(1);
  }
  // This stream was never closed by hand, so its destructor wrote the int and flushed, giving two
  // of each.
  EXPECT_EQ(file->flushes, 2);
  EXPECT_EQ(file->writes.size(), 2u);
}

}  // namespace
}  // namespace Toveld
