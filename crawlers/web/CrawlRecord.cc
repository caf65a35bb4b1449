/*
 * Writes and reads crawl records field by field. Nothing in a record tells its length or layout,
 * so the two functions must keep the same order and encodings.
 */
#include "crawlers/web/CrawlRecord.h"

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

constexpr uint64_t kLongSize = 8;

// The high half is read in its own statement because the operands of | have no fixed order of
// evaluation. The uint32_t casts stop sign extension: a low half of 0xFFFFFFFF would otherwise
// widen to 64 one bits and wipe out the high half.
uint64_t ReadLong(InputStream& in) {
  const uint64_t high = static_cast<uint32_t>(in.ReadInt());
  return (high << 32) | static_cast<uint32_t>(in.ReadInt());
}

}  // namespace

void WriteCrawlRecord(OutputStream& out, const CrawlRecord& record) {
  out.WriteVInt(static_cast<uint32_t>(record.url.size()));
  out.WriteBytes(record.url.data(), record.url.size());
  out.WriteVInt(static_cast<uint32_t>(record.fileTime));
  out.WriteVInt(static_cast<uint32_t>(record.status));
  out.WriteVInt(static_cast<uint32_t>(record.hops));
  out.WriteLong(static_cast<int64_t>(record.contentFingerprint));
  out.WriteVInt(static_cast<uint32_t>(record.links.size()));
  for (uint64_t link : record.links) out.WriteLong(static_cast<int64_t>(link));
}

void ReadCrawlRecord(InputStream& in, CrawlRecord& record) {
  in.ReadByteString(record.url);
  record.fileTime = static_cast<int32_t>(in.ReadVInt());
  record.status = static_cast<int32_t>(in.ReadVInt());
  record.hops = static_cast<int32_t>(in.ReadVInt());
  record.contentFingerprint = ReadLong(in);
  const uint32_t count = in.ReadVInt();
  // A damaged count must not size the list beyond what the file holds.
  if (count > in.Remaining() / kLongSize) throw ServerRuntimeError(kErrorCorruptFile, in.FileName());
  // The caller may pass a used record, so old links go first.
  record.links.clear();
  record.links.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t link = ReadLong(in);
    if (link != 0) record.links.push_back(link);
  }
}

}  // namespace Toveld
