/*
 * Lets tests handle encoder output and decoder input as plain byte vectors. A memory directory
 * made for each call carries the bytes between vector and stream, so calls share no files. The
 * hexadecimal and UTF-8 helpers build expected bytes and make differences readable.
 */
#include "tests/support/StreamBytes.h"

#include "runtime/RAMDirectory.h"
#include "runtime/Utf8.h"
#include "tools/dump/SegmentDump.h"

namespace Toveld {

ByteVector BytesWrittenBy(const std::function<void(OutputStream&)>& write) {
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
  Ref<File> file = dir->OpenFile(u"out", false);
  {
    Ref<OutputStream> out = MakeRef<OutputStream>(file);
    write(*out);
    // Closed before the length is taken below, so the file is complete when it is read back.
    out->Close();
  }
  ByteVector bytes(static_cast<size_t>(file->Length()));
  if (!bytes.empty()) file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  return bytes;
}

Ref<InputStream> StreamOver(const ByteVector& bytes, const WString& name) {
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
  Ref<File> file = dir->OpenFile(name, false);
  // An empty vector skips the write but the file exists already, so the result is a stream of
  // length 0.
  if (!bytes.empty()) file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  return InputStream::Open(dir->OpenFile(name, true));
}

std::string HexBytes(const ByteVector& bytes) { return HexText(bytes); }

ByteVector ParseHex(const std::string& hex) {
  ByteVector bytes;
  // The high digit waiting for its partner, or -1 for none. For "0A", 0 waits and A completes 0 *
  // 16 + 10 = 10.
  int pending = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      v = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else {
      // Skipping leaves `pending` alone, so "0 A" is also one byte. An unpaired last digit is
      // dropped: "0AF" gives just 0A.
      continue;
    }
    if (pending < 0) {
      pending = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(pending * 16 + v));
      pending = -1;
    }
  }
  return bytes;
}

ByteVector Utf8Bytes(WStringView text) {
  const std::string bytes = ToUtf8String(text);
  return ByteVector(bytes.begin(), bytes.end());
}

ByteVector Concat(std::initializer_list<ByteVector> parts) {
  ByteVector all;
  for (const ByteVector& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace Toveld
