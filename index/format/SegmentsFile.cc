/*
 * Reads and writes the list of segments, each with a name, a directory and a document count. The
 * reader accepts several layouts, chosen by the sign and value of the first Int, and takes the
 * file only if the entries use it up exactly. The writer produces just the current layout.
 */
#include "index/format/SegmentsFile.h"

#include "index/format/CorruptFile.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

// A VInt byte count and that many UTF-8 bytes.
WString ReadUtf8Text(InputStream& in) {
  std::string bytes;
  in.ReadByteString(bytes);
  return UTF8ToWide(bytes);
}

SegmentsFileEntry ReadEntry(InputStream& in, int32_t format) {
  SegmentsFileEntry entry;
  // Non-negative formats store no directory, so the entry keeps its default one; from -2 down both
  // texts are wide strings, with the legacy form for -2 and -3.
  if (format >= 0) {
    entry.name = ReadUtf8Text(in);
  } else if (format == -1) {
    entry.name = ReadUtf8Text(in);
    entry.directory = ReadUtf8Text(in);
  } else {
    const bool legacy = format >= -3;
    ReadWideString(in, entry.name, legacy);
    ReadWideString(in, entry.directory, legacy);
  }
  entry.documents = in.ReadInt();
  return entry;
}

}  // namespace

SegmentsFileList ReadSegmentsFile(InputStream& in) {
  SegmentsFileList list;
  list.format = in.ReadInt();
  // A non-negative first Int is itself the counter: a file starting with 7 has counter 7, and its
  // next Int is the number of entries.
  list.counter = list.format >= 0 ? list.format : in.ReadInt();
  const int32_t listed = in.ReadInt();
  if (listed < 0) ThrowCorruptFile(in);
  // A name and a document count of four bytes at least.
  in.CheckCount(static_cast<uint64_t>(listed), 5);
  for (int32_t i = 0; i < listed; ++i) list.entries.push_back(ReadEntry(in, list.format));
  if (in.Remaining() != 0) ThrowCorruptFile(in);
  return list;
}

void WriteSegmentsFile(OutputStream& out, int32_t counter, std::span<const SegmentsFileEntry> entries) {
  out.WriteInt(kSegmentsFileFormat);
  out.WriteInt(counter);
  out.WriteInt(static_cast<int32_t>(entries.size()));
  for (const SegmentsFileEntry& entry : entries) {
    out.WriteString(entry.name);
    out.WriteString(entry.directory);
    out.WriteInt(entry.documents);
  }
}

void WriteSegmentsFile(Directory& directory, const WString& name, int32_t counter,
                       std::span<const SegmentsFileEntry> entries) {
  Ref<OutputStream> out = directory.CreateOutput(name, 1024);
  WriteSegmentsFile(*out, counter, entries);
  out->Close();
}

}  // namespace Toveld
