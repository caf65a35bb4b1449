/*
 * Reads and writes the parameters needed to decode a segment's postings, in three layouts: the
 * postings header, the version sub-file and the legacy version file. Each reader fills the
 * structure in stored order and then passes it through the same check, so callers get only values
 * within range. The document count is checked separately, as only the sub-file holds it.
 */
#include "index/format/SegmentFormat.h"

#include "index/format/CorruptFile.h"
#include "index/format/SegmentFileNames.h"
#include "index/PostingsStreams.h"
#include "runtime/CompoundFileReader.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

void CheckFormat(const InputStream& in, const SegmentFormat& format) {
  CheckPayloadSize(in.FileName(), format.payloadSize);
  // An interval of 0 would make blocks without postings.
  if (format.skipInterval < 1) ThrowCorruptFile(in);
}

}  // namespace

void CheckPayloadSize(const WString& fileName, int32_t payloadSize) {
  if (payloadSize >= 0 && payloadSize <= kMaxPayloadSize) return;
  throw ServerRuntimeError::WithText(
      kErrorCorruptFile,
      FormatWide(u"The segment file %ls records %d payload bytes per word occurrence; at most %d are supported",
                 fileName, payloadSize, kMaxPayloadSize));
}

void WriteFrqHeader(OutputStream& frq, int32_t payloadSize) {
  frq.WriteInt(kSegmentFormatVersion);
  frq.WriteVInt(kSkipInterval);
  frq.WriteVInt(static_cast<uint32_t>(payloadSize));
}

SegmentFormat ReadFrqHeader(InputStream& frq) {
  SegmentFormat format;
  format.version = frq.ReadInt();
  // A stored value above 0x7FFFFFFF turns negative in this cast, and CheckFormat then rejects it;
  // the same holds for the payload size.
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

SegmentFormat ReadLegacyVersionFile(InputStream& in) {
  SegmentFormat format;
  format.version = in.ReadInt();
  format.skipInterval = in.ReadInt();
  // The field is read only where it exists: a version 2 file ends after two Ints, and a third read
  // would run past them.
  format.payloadSize = format.version >= 3 ? in.ReadInt() : 0;
  CheckFormat(in, format);
  return format;
}

int32_t ReadSegmentDocumentCount(Directory& directory, const WString& name) {
  auto ddi = MakeRef<CompoundFileReader>(directory.OpenFile(SegmentFileName(name, kDocumentDataExtension), true));
  // Going through the full reader means that a bad format raises here too, though only the count
  // is returned.
  return ReadVersionSubFile(*ddi->OpenInput(WString(kVersionSubFile))).documentCount;
}

}  // namespace Toveld
