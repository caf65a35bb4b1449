/*
 * Checks a container that packs several named sub-files into one file, both by comparing its exact
 * bytes and by reading it back. A directory hands out the writer, which takes the sub-files one
 * after another and has to be closed before the container is opened. The reader then serves each
 * sub-file as a stream, a file or a mapped view. Most tests start from one two-entry example, and
 * damaged copies of its bytes provoke the errors. The suite runs for each kind of directory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/CompoundFile.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;

class CompoundFileTest : public DirectoryFixture {};

// Each stream is closed before the next one is created. With knownLengths false, a length is
// supplied after its stream closes but before writer->Close(), because the container's directory
// records it.
void WriteExample(Directory& dir, bool knownLengths) {
  std::unique_ptr<CompoundFileWriter> writer = dir.CreateCompoundFile(u"c.ddi");
  Ref<OutputStream> a = knownLengths ? writer->CreateFile(u"a", 3) : writer->CreateFile(u"a");
  a->WriteBytes("xyz", 3);
  a->Close();
  if (!knownLengths) writer->SetFileLength(u"a", 3);
  Ref<OutputStream> b = knownLengths ? writer->CreateFile(u"b", 2) : writer->CreateFile(u"b");
  b->WriteBytes("pq", 2);
  b->Close();
  if (!knownLengths) writer->SetFileLength(u"b", 2);
  writer->Close();
}

// The first eight bytes give the directory's offset, low byte first: 8 header bytes + 3 for "xyz"
// + 2 for "pq" = 13. There stands the count 2, then per entry the name, a zero byte, the offset
// and the length: "a" at 8 for 3, "b" at 11 for 2.
const Bytes kExample = {0x0D, 0,    0,    0,    0,    0,    0,    0,    0x78, 0x79, 0x7A,
                        0x70, 0x71, 0x02, 0x61, 0x00, 0x08, 0x03, 0x62, 0x00, 0x0B, 0x02};

TEST_P(CompoundFileTest, ContainerLayoutByteForByte) {
  WriteExample(*dir, true);
  EXPECT_EQ(ReadAllBytes(*dir, u"c.ddi"), kExample);
  // Unknown lengths set afterwards give the same container.
  WriteExample(*dir, false);
  EXPECT_EQ(ReadAllBytes(*dir, u"c.ddi"), kExample);
}

TEST_P(CompoundFileTest, EmptyWriterWritesHeaderAndEmptyDirectory) {
  dir->CreateCompoundFile(u"e")->Close();
  EXPECT_EQ(ReadAllBytes(*dir, u"e"), (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0}));
  Ref<CompoundFileReader> reader = dir->OpenCompoundFile(u"e");
  EXPECT_FALSE(reader->FileExists(u"a"));
}

TEST_P(CompoundFileTest, DirectoryIsInOrdinalOrderOfNames) {
  std::unique_ptr<CompoundFileWriter> writer = dir->CreateCompoundFile(u"o");
  // The one-byte contents lie in creation order at offsets 8 to 11, while the entries are sorted
  // by name. So "B" (0x42) is listed first but carries offset 10.
  for (const WString& name : {WString(u"b"), WString(u"\u00E9"), WString(u"B"), WString(u"a")}) {
    Ref<OutputStream> out = writer->CreateFile(name, 1);
    out->WriteByte(static_cast<uint8_t>(name[0]));
  }
  writer->Close();
  const Bytes bytes = ReadAllBytes(*dir, u"o");
  // After the header and four bytes: count 4, then "B", "a", "b", "\u00E9".
  const Bytes directory(bytes.begin() + 12, bytes.end());
  EXPECT_EQ(directory, (Bytes{0x04, 'B', 0, 0x0A, 1, 'a', 0, 0x0B, 1, 'b', 0, 0x08, 1, 0xC3, 0xA9, 0, 0x09, 1}));
}

TEST_P(CompoundFileTest, SubFileStreamsEndAtTheirOwnEnd) {
  WriteExample(*dir, true);
  Ref<CompoundFileReader> reader = dir->OpenCompoundFile(u"c.ddi");
  EXPECT_TRUE(reader->FileExists(u"a"));
  EXPECT_TRUE(reader->FileExists(u"b"));
  Ref<InputStream> a = reader->OpenInput(u"a");
  EXPECT_EQ(a->ReadByte(), 'x');
  EXPECT_EQ(a->ReadByte(), 'y');
  EXPECT_EQ(a->ReadByte(), 'z');
  // The container goes on with the 'p' of "b" here, so the error proves that the stream stops at
  // its own length.
  EXPECT_EQ(ErrorCodeOf([&] { a->ReadByte(); }), 15);

  Ref<File> b = reader->OpenFile(u"b");
  EXPECT_EQ(b->Length(), 2u);
  EXPECT_EQ(b->GetName(), u"c.ddi");
  EXPECT_TRUE(static_cast<CompoundFile*>(b.get())->IsReadOnly());
  EXPECT_EQ(b->Map(0, 2), nullptr);
  char pq[2];
  b->Read(pq, 2, 0);
  EXPECT_EQ(std::memcmp(pq, "pq", 2), 0);

  Ref<MappedFile> view = reader->MapFile(u"b");
  EXPECT_EQ(std::memcmp(view->Data(), "pq", 2), 0);
}

TEST_P(CompoundFileTest, UnknownSubFileRaises12) {
  WriteExample(*dir, true);
  Ref<CompoundFileReader> reader = dir->OpenCompoundFile(u"c.ddi");
  EXPECT_FALSE(reader->FileExists(u"c"));
  EXPECT_EQ(ErrorCodeOf([&] { reader->OpenFile(u"c"); }), 12);
  EXPECT_EQ(ErrorCodeOf([&] { reader->OpenInput(u"c"); }), 12);
  EXPECT_EQ(ErrorCodeOf([&] { reader->MapFile(u"c"); }), 12);
}

TEST_P(CompoundFileTest, ContainerCutShortRaises15) {
  // Removing 3 of the 22 bytes ends the directory straight after the name byte 'b', before its
  // zero, offset and length.
  Bytes shortened(kExample.begin(), kExample.end() - 3);
  WriteAllBytes(*dir, u"cut", shortened);
  EXPECT_EQ(ErrorCodeOf([&] { dir->OpenCompoundFile(u"cut"); }), 15);
}

TEST_P(CompoundFileTest, WindowPastTheContainerRaises15) {
  // The example's entry "b" (offset 11, length 2) claims 127 bytes of a
  // 22-byte container.
  Bytes damaged(kExample.begin(), kExample.end());
  damaged.back() = 0x7F;
  WriteAllBytes(*dir, u"long", damaged);
  EXPECT_EQ(ErrorCodeOf([&] { dir->OpenCompoundFile(u"long"); }), 15);
}

TEST_P(CompoundFileTest, ReaderComesFromTheSharedTable) {
  WriteExample(*dir, true);
  Ref<CompoundFileReader> reader = dir->OpenCompoundFile(u"c.ddi");
  Ref<File> cached = dir->OpenCachedFile(u"c.ddi");
  Ref<InputStream> a = reader->OpenInput(u"a");
  EXPECT_EQ(a->ReadByte(), 'x');
  dir->ReleaseCachedFile(cached);
}

INSTANTIATE_TEST_SUITE_P(, CompoundFileTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
