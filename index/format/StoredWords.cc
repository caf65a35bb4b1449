/*
 * Encodes and decodes a document's stored words, grouped by sentence. The record writer gathers
 * entries in one buffer and notes the buffer's size as each sentence starts; WriteTo then turns
 * these sizes into offsets behind the header. The record reader loads the offsets and the entry
 * bytes together, and decodes a sentence's entries when they are asked for. Rewriting a version-0
 * record decodes its words and passes them through the record writer again.
 */
#include "index/format/StoredWords.h"

#include <algorithm>

#include "index/format/CorruptFile.h"

namespace Toveld {

namespace {

constexpr uint8_t kWordBit = 0x01;
constexpr uint8_t kSingleFormBit = 0x02;
constexpr uint8_t kContinuesBit = 0x04;
constexpr uint8_t kOfBit = 0x08;

inline char AsciiToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

bool AppendStoredWord(ScratchBytes& out, std::string_view key, std::string_view written, bool continuesRun) {
  if (key.empty() || written.empty() || key.size() > kMaxStoredFormBytes || written.size() > kMaxStoredFormBytes)
    return false;
  const bool single = key == written;
  // The length shares the byte with three flag bits, which leaves five bits for it; hence the
  // limit of 31 checked above.
  uint8_t flags = static_cast<uint8_t>(kWordBit | (key.size() << 3));
  if (single) flags |= kSingleFormBit;
  if (continuesRun) flags |= kContinuesBit;
  out.AppendByte(flags);
  out.AppendBytes(key.data(), key.size());
  if (single) return true;
  // The written form against the key form: shared leading bytes, the first
  // of them possibly the key's first byte upper-cased.
  size_t shared = 0;
  bool capital = false;
  // Bytes are compared, not characters, so the shared part may end inside a UTF-8 sequence. The
  // decoder joins the same bytes again, which restores it.
  if (written[0] == key[0]) {
    shared = 1;
  } else if (AsciiToUpper(key[0]) == written[0]) {
    shared = 1;
    capital = true;
  }
  if (shared != 0) {
    const size_t limit = std::min(key.size(), written.size());
    while (shared < limit && written[shared] == key[shared]) ++shared;
  }
  // Example: key "house" and written "Houses" share 5 bytes with a capital, giving 11 here, then 1
  // for the remaining length and the byte "s". The largest value, 31 shared bytes and a capital,
  // is 63.
  out.AppendByte(static_cast<uint8_t>((shared << 1) | (capital ? 1 : 0)));
  out.AppendByte(static_cast<uint8_t>(written.size() - shared));
  out.AppendBytes(written.data() + shared, written.size() - shared);
  return true;
}

void AppendConjunctionMarker(ScratchBytes& out, bool isOf, bool continuesRun) {
  out.AppendByte(static_cast<uint8_t>((isOf ? kOfBit : 0) | (continuesRun ? kContinuesBit : 0)));
}

void DecodeStoredWordEntry(const uint8_t*& p, const uint8_t* end, StoredWordEntry& entry, const WString& fileName) {
  const uint8_t flags = *p++;
  entry.isWord = (flags & kWordBit) != 0;
  entry.continuesRun = (flags & kContinuesBit) != 0;
  entry.key.clear();
  entry.written.clear();
  if (!entry.isWord) {
    entry.isOf = (flags & kOfBit) != 0;
    entry.singleForm = false;
    return;
  }
  entry.isOf = false;
  entry.singleForm = (flags & kSingleFormBit) != 0;
  const size_t length = flags >> 3;
  // The length is compared with the bytes left before anything is copied, so a damaged entry
  // cannot read past the end.
  if (length == 0 || length > static_cast<size_t>(end - p)) ThrowCorruptFile(fileName);
  entry.key.assign(reinterpret_cast<const char*>(p), length);
  p += length;
  if (entry.singleForm) {
    entry.written = entry.key;
    return;
  }
  if (end - p < 2) ThrowCorruptFile(fileName);
  const uint8_t shared = *p++;
  const size_t rest = *p++;
  const size_t prefix = shared >> 1;
  if (prefix > length || rest > static_cast<size_t>(end - p)) ThrowCorruptFile(fileName);
  entry.written.assign(entry.key, 0, prefix);
  // An empty prefix has no first byte to change, so the capital bit is then ignored.
  if ((shared & 1) != 0 && prefix > 0) entry.written[0] = AsciiToUpper(entry.written[0]);
  entry.written.append(reinterpret_cast<const char*>(p), rest);
  p += rest;
}

void DecodeOldestStoredWordEntry(const uint8_t*& p, const uint8_t* end, StoredWordEntry& entry,
                                 const WString& fileName) {
  uint64_t length = 0;
  for (int shift = 0;; shift += 7) {
    // A shift above 28 would mean a sixth byte. The 64-bit sum holds all the bits of five bytes,
    // so an oversized count reaches the check below without being cut down.
    if (p == end || shift > 28) ThrowCorruptFile(fileName);
    const uint8_t b = *p++;
    length |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) break;
  }
  if (length > static_cast<uint64_t>(end - p)) ThrowCorruptFile(fileName);
  entry.isWord = true;
  entry.isOf = false;
  entry.continuesRun = false;
  entry.singleForm = true;
  entry.key.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
  entry.written = entry.key;
  p += length;
}

StoredWordsRecordWriter::StoredWordsRecordWriter(int32_t sentenceCount)
    : sentenceStarts_(static_cast<size_t>(std::max(sentenceCount, 0))) {}

// Sentences passed over get the same start as the one being started, which makes them empty. With
// 4 sentences, starting 1, adding 10 bytes and starting 3 gives sentences 2 and 3 the start 10.
// Starting a sentence again changes nothing.
void StoredWordsRecordWriter::StartSentence(int32_t sentence) {
  if (sentence < 1) return;
  const size_t upTo = std::min(static_cast<size_t>(sentence), sentenceStarts_.size());
  for (; started_ < upTo; ++started_) sentenceStarts_[started_] = static_cast<uint32_t>(entries_.Size());
}

void StoredWordsRecordWriter::WriteTo(OutputStream& out) const {
  const uint64_t header = HeaderSize();
  for (size_t k = 0; k < sentenceStarts_.size(); ++k) {
    // Sentences never started begin at the end of the entries and so read as empty. If sentence 3
    // in the example above receives 6 bytes, the header takes 20 bytes and the Ints are 20, 30,
    // 30, 36 and 36.
    const uint64_t start = k < started_ ? sentenceStarts_[k] : entries_.Size();
    out.WriteInt(static_cast<int32_t>(header + start));
  }
  out.WriteInt(static_cast<int32_t>(Size()));
  entries_.WriteTo(out);
}

void StoredWordsRecord::Read(InputStream& in, uint64_t offset, int32_t sentenceCount, int32_t version) {
  fileName_ = in.FileName();
  oldestEntries_ = version == 0;
  in.Seek(offset);
  const uint64_t count = static_cast<uint64_t>(std::max(sentenceCount, 0)) + 1;
  // The count is checked against the stream before the vector is sized from it, so a damaged
  // sentence count does not cause a huge allocation.
  in.CheckCount(count, 4);
  const uint64_t header = 4 * count;
  offsets_.resize(count);
  // Beginning at the header's size and never letting the offsets fall keeps the subtractions here
  // and in SentenceBytes from wrapping.
  uint64_t previous = header;
  for (uint32_t& value : offsets_) {
    value = static_cast<uint32_t>(in.ReadInt());
    if (value < previous) ThrowCorruptFile(in);
    previous = value;
  }
  const uint64_t entryBytes = offsets_.back() - header;
  // The Ints have been read by now, so the bytes remaining are those from the first entry on.
  if (entryBytes > in.Remaining()) ThrowCorruptFile(in);
  entries_.resize(entryBytes);
  in.ReadBytes(entries_.data(), entries_.size());
}

// Valid after Read, for sentences 1 to B. The extra last Int gives the final sentence its end
// without a special case.
std::span<const uint8_t> StoredWordsRecord::SentenceBytes(int32_t sentence) const {
  const uint64_t header = 4 * offsets_.size();
  const size_t k = static_cast<size_t>(sentence - 1);
  return std::span<const uint8_t>(entries_).subspan(offsets_[k] - header, offsets_[k + 1] - offsets_[k]);
}

void StoredWordsRecord::WriteTo(OutputStream& out) const {
  if (!oldestEntries_) {
    for (uint32_t offset : offsets_) out.WriteInt(static_cast<int32_t>(offset));
    out.WriteBytes(entries_.data(), entries_.size());
    return;
  }
  // Version-0 words become single-form entries that start a run (nothing
  // recorded which of them followed one another).
  StoredWordsRecordWriter writer(SentenceCount());
  std::vector<StoredWordEntry> entries;
  for (int32_t sentence = 1; sentence <= SentenceCount(); ++sentence) {
    writer.StartSentence(sentence);
    entries.clear();
    GetEntries(sentence, entries);
    // AddWord refuses an empty or too long word without appending anything, so the offsets of
    // later sentences stay right.
    for (const StoredWordEntry& entry : entries) writer.AddWord(entry.key, entry.written, false);
  }
  writer.WriteTo(out);
}

void StoredWordsRecord::GetEntries(int32_t sentence, std::vector<StoredWordEntry>& out) const {
  const std::span<const uint8_t> bytes = SentenceBytes(sentence);
  const uint8_t* p = bytes.data();
  const uint8_t* end = p + bytes.size();
  // The end is that of this sentence, so an entry whose length reaches into the next sentence
  // raises an error instead of taking its bytes.
  while (p < end) {
    if (oldestEntries_) {
      DecodeOldestStoredWordEntry(p, end, out.emplace_back(), fileName_);
    } else {
      DecodeStoredWordEntry(p, end, out.emplace_back(), fileName_);
    }
  }
}

}  // namespace Toveld
