/*
 * Writes and reads a segment's format numbers in two encodings: the ".frq" header has a
 * fixed-width version and then two VInts, while the version sub-file has four fixed-width
 * integers, the document count among them. Both readers refuse an impossible skip interval or
 * payload size through one check, but leave judging the version to their callers.
 */
#include "index/SegmentFormat.h"

#include "index/CorruptFile.h"
#include "index/PostingsStreams.h"

namespace Toveld {

namespace {

void CheckFormat(const InputStream& in, const SegmentFormat& format) {
  if (format.skipInterval < 1 || format.payloadSize < 0 || format.payloadSize > kMaxPayloadSize) ThrowCorruptFile(in);
}

}  // namespace

void WriteFrqHeader(OutputStream& frq, int32_t payloadSize) {
  frq.WriteInt(kSegmentFormatVersion);
  frq.WriteVInt(kSkipInterval);
  frq.WriteVInt(static_cast<uint32_t>(payloadSize));
}

SegmentFormat ReadFrqHeader(InputStream& frq) {
  SegmentFormat format;
  format.version = frq.ReadInt();
  // A VInt above the largest int32 turns negative in the cast, and CheckFormat then refuses it.
  format.skipInterval = static_cast<int32_t>(frq.ReadVInt());
  format.payloadSize = static_cast<int32_t>(frq.ReadVInt());
  CheckFormat(frq, format);
  return format;
}

void WriteVersionSubFile(OutputStream& out, int32_t documentCount, int32_t payloadSize) {
  out.WriteInt(kSegmentFormatVersion);
  out.WriteInt(documentCount);
  out.WriteInt(kSkipInterval);
  out.WriteInt(payloadSize);
}

SegmentVersion ReadVersionSubFile(InputStream& in) {
  SegmentVersion result;
  result.format.version = in.ReadInt();
  result.documentCount = in.ReadInt();
  result.format.skipInterval = in.ReadInt();
  result.format.payloadSize = in.ReadInt();
  CheckFormat(in, result.format);
  if (result.documentCount < 0) ThrowCorruptFile(in);
  return result;
}

}  // namespace Toveld
