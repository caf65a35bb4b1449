/*
 * Writes one test content in any of the old segment layouts, or as a current segment through the
 * index's own writers. The version number handed down from WriteLegacySegment picks the form
 * wherever the layouts differ. Postings go out first and stand alone. The document data follows in
 * the order its offsets dictate: stored words and sentence texts, then the attribute records that
 * take the sentence-text offsets, then the index that holds the offsets of those records.
 * LegacySample supplies content with edge cases, such as missing attributes, non-ASCII text and
 * lists shorter or longer than a skip block.
 */
#include "tests/support/LegacySegment.h"

#include <algorithm>
#include <string>
#include <vector>

#include "index/format/AttributeName2Integer.h"
#include "index/format/DocumentRecord.h"
#include "index/format/Int32Table.h"
#include "index/format/ScratchBytes.h"
#include "index/format/SegmentFileNames.h"
#include "index/format/SegmentFormat.h"
#include "index/format/SentenceTexts.h"
#include "index/format/SortedAttributeNames.h"
#include "index/format/StoredAttributes.h"
#include "index/format/StoredWords.h"
#include "index/format/TermDictionaryWriter.h"
#include "runtime/Utf8.h"
#include "tests/support/TestSegment.h"

namespace Toveld::Testing {

namespace {

// The version-0 ".dsn" keeps a title text before the body texts; readers
// never hand it out.
constexpr char16_t kOldestTitleText[] = u"An old title";

void WriteByteString(OutputStream& out, const std::string& bytes) {
  out.WriteVInt(static_cast<uint32_t>(bytes.size()));
  out.WriteBytes(bytes.data(), bytes.size());
}

// The same form as WriteByteString, but kept in memory, so that offsets and sizes can be worked
// out before the bytes reach a file.
void AppendByteString(ScratchBytes& out, const std::string& bytes) {
  out.AppendVInt(static_cast<uint32_t>(bytes.size()));
  out.AppendBytes(bytes.data(), bytes.size());
}

// The count is in 16-bit units, not bytes, and each unit goes out low byte first. The title of the
// sample's document 1 has 8 units, two of them for the emoji, so the count 8 is followed by 16
// bytes.
void WriteLegacyWideString(OutputStream& out, WStringView text) {
  out.WriteVInt(static_cast<uint32_t>(text.size()));
  for (WChar unit : text) {
    out.WriteByte(static_cast<uint8_t>(unit));
    out.WriteByte(static_cast<uint8_t>(unit >> 8));
  }
}

// An attribute table in the form of `version`: byte-counted names with
// marker -1 in version 0, legacy wide names with marker -1 up to 3, the
// current form after.
void WriteAttributeTable(OutputStream& out, const std::vector<std::pair<WString, int32_t>>& entries,
                         int32_t version) {
  if (version > 3) {
    AttributeName2Integer table;
    for (const auto& [name, type] : entries) table.Add(name, type);
    table.Write(out);
    return;
  }
  out.WriteVInt(static_cast<uint32_t>(-1));
  out.WriteVInt(static_cast<uint32_t>(entries.size()));
  for (const auto& [name, type] : entries) {
    if (version == 0) {
      WriteByteString(out, ToUtf8String(name));
    } else {
      WriteLegacyWideString(out, name);
    }
    out.WriteVInt(static_cast<uint32_t>(type));
  }
}

// One term's postings in the layout of `version`; returns where they went.
TermInfo WritePostings(OutputStream& frq, OutputStream& prx, const MemoryPostings& postings, int32_t version,
                       int32_t skipInterval, int32_t payloadSize) {
  // Both positions are taken before anything is written, so they point at the term's first byte in
  // each file.
  TermInfo info{static_cast<int32_t>(postings.Size()), prx.Position(), frq.Position()};
  std::vector<uint8_t> payload(static_cast<size_t>(payloadSize));
  // With a skip interval of 4, the three documents of the sample's "beta" still get a block header
  // in versions 1 to 6, but none in version 7.
  const bool skips = version >= 1 && (version <= 6 || info.docFreq >= skipInterval);
  // Without skip data the whole list is a single block. With it, skipInterval must be at least 1,
  // or the loop below would not advance.
  const size_t block = skips ? static_cast<size_t>(skipInterval) : postings.Size();
  // This carries over from block to block: the first document of a block is coded as the distance
  // from the last one of the block before.
  uint32_t previousDoc = 0;
  uint32_t previousBlockRaw = 0;
  for (size_t first = 0; first < postings.Size(); first += block) {
    const size_t last = std::min(first + block, postings.Size());
    const bool full = last - first == static_cast<size_t>(skipInterval);
    // A block is built in memory because its header states the byte sizes of both parts ahead of
    // the parts themselves.
    ScratchBytes frqBytes;
    ScratchBytes prxBytes;
    uint32_t raw = 0;
    for (size_t i = first; i < last; ++i) {
      const uint32_t doc = static_cast<uint32_t>(postings.Document(i));
      const uint32_t freq = static_cast<uint32_t>(postings.Begin(i + 1) - postings.Begin(i));
      // The low bit marks a frequency of one. Any other frequency follows as a number of its own.
      const uint32_t f = freq == 1 ? 1 : 0;
      raw = (doc << 1) | f;
      // The last document of a full block is left out here, since the block header already carries
      // its number and bit; its frequency is still written when it is not one. A short last block
      // lists all its documents.
      if (!(skips && full && i + 1 == last)) frqBytes.AppendVInt(((version == 0 ? doc : doc - previousDoc) << 1) | f);
      if (f == 0) frqBytes.AppendVInt(freq);
      previousDoc = doc;
      // Positions and sentences are coded as differences that start again at 0 in each document.
      // "alpha" in document 5 stands at position 5 of sentence 1 and position 8 of sentence 2,
      // which gives 5, 1 and then 3, 1.
      int32_t position = 0;
      int32_t sentence = 0;
      for (size_t k = postings.Begin(i); k < postings.Begin(i + 1); ++k) {
        const MemoryOccurrence& occurrence = postings.Occurrence(k);
        prxBytes.AppendVInt(static_cast<uint32_t>(occurrence.position - position));
        prxBytes.AppendVInt(static_cast<uint32_t>(occurrence.sentence - sentence));
        position = occurrence.position;
        sentence = occurrence.sentence;
        TestPayload(static_cast<int>(doc), occurrence.position, payloadSize, payload.data());
        prxBytes.AppendBytes(payload.data(), payload.size());
      }
    }
    if (skips) {
      // The header holds the last document of the block as a difference from that of the block
      // before. "gamma" has documents 0, 1, 4, 8 and 9, once each. With interval 4 the first
      // header starts with 17 (8 * 2 + 1) and a size of 3, for the bytes 1, 3, 7. The second
      // starts with 19 - 17 = 2 and a size of 1, for the byte 3.
      frq.WriteVInt(raw - previousBlockRaw);
      frq.WriteVInt(static_cast<uint32_t>(frqBytes.Size()));
      prx.WriteVInt(static_cast<uint32_t>(prxBytes.Size()));
      previousBlockRaw = raw;
    }
    frqBytes.WriteTo(frq);
    prxBytes.WriteTo(prx);
  }
  return info;
}

// Terms come in the ascending order of the map. The postings of a term are written before its
// dictionary entry, which needs their positions; a term with an empty list gets neither. Below
// version 3 the content's payload size is ignored.
void WriteLegacyPostings(Directory& directory, const WString& name, const LegacySegmentContent& content,
                         int32_t version) {
  Ref<OutputStream> frq = directory.CreateOutput(SegmentFileName(name, kFrqExtension));
  Ref<OutputStream> prx = directory.CreateOutput(SegmentFileName(name, kPrxExtension));
  TermDictionaryWriter terms(directory, name);
  const int32_t payloadSize = version >= 3 ? content.payloadSize : 0;
  for (const auto& [term, postings] : content.terms) {
    if (postings->Size() == 0) continue;
    terms.AddTerm(term, WritePostings(*frq, *prx, *postings, version, content.skipInterval, payloadSize));
  }
  terms.Close();
  frq->Close();
  prx->Close();
}

// The stored words of one document; version 0 keeps each word's key as a
// byte string.
void WriteStoredWords(OutputStream& out, const TestDocument& document, int32_t version) {
  const int32_t sentences = SentenceCountOf(document);
  if (version > 0) {
    WriteTestStoredWords(out, document);
    return;
  }
  ScratchBytes entries;
  std::vector<uint32_t> starts;
  // The table has one start for each sentence and a closing end, 4 bytes each, counted from the
  // start of the record. Two sentences make a header of 12. If "title" fills the first (6 bytes)
  // and "sentence" and "alpha" the second (15 bytes), the table reads 12, 18, 33.
  const uint32_t header = 4 * static_cast<uint32_t>(sentences + 1);
  for (int32_t s = 1; s <= sentences; ++s) {
    starts.push_back(header + static_cast<uint32_t>(entries.Size()));
    // A sentence beyond the given words still has its start in the table, equal to the next entry,
    // so it is empty and later sentences keep their numbers.
    if (static_cast<size_t>(s) > document.words.size()) continue;
    for (const TestWord& word : document.words[static_cast<size_t>(s - 1)]) AppendByteString(entries, word.key);
  }
  for (uint32_t start : starts) out.WriteInt(static_cast<int32_t>(start));
  out.WriteInt(static_cast<int32_t>(header + entries.Size()));
  entries.WriteTo(out);
}

// The version-0 sentence-text record: Ints bounding the title's text and
// then each body text, offsets from the record start.
void WriteOldestSentenceTexts(OutputStream& out, const TestDocument& document) {
  // Without body texts nothing is written, not even the title, so the next document's record
  // begins at the same offset.
  if (document.sentences.empty()) return;
  std::vector<std::string> texts{ToUtf8String(kOldestTitleText)};
  for (const WString& sentence : document.sentences) texts.push_back(ToUtf8String(sentence));
  // The first text begins right after the table. Document 1 of the sample has the 12-byte title
  // and one body text of 25 bytes, so the Ints are 12, 24 and 49.
  uint32_t offset = 4 * static_cast<uint32_t>(texts.size() + 1);
  out.WriteInt(static_cast<int32_t>(offset));
  for (const std::string& text : texts) {
    offset += static_cast<uint32_t>(text.size());
    out.WriteInt(static_cast<int32_t>(offset));
  }
  for (const std::string& text : texts) out.WriteBytes(text.data(), text.size());
}

void WriteStoredAttributes(OutputStream& out, const TestDocument& document, int32_t version, uint64_t dsnOffset) {
  if (version > 0) {
    for (const auto& [number, value] : document.stored) {
      if (version >= 4) {
        WriteStoredAttribute(out, number, value);
      } else {
        out.WriteVInt(static_cast<uint32_t>(number));
        WriteLegacyWideString(out, value);
      }
    }
    WriteStoredAttributesEnd(out, dsnOffset);
    return;
  }
  const int32_t sentences = SentenceCountOf(document);
  if (sentences > 0) {
    // The title length has one byte here, so only values up to 255 survive. The version-0 index
    // record has no place for it.
    out.WriteByte(static_cast<uint8_t>(document.titlePositions));
    for (int32_t i = 1; i < sentences; ++i) out.WriteByte(0);
  }
  out.WriteVInt(static_cast<uint32_t>(document.stored.size()));
  for (const auto& [number, value] : document.stored) {
    // Version 0 numbers attributes from 0, the content from 1; a number of 0 would wrap around to
    // a huge value.
    out.WriteVInt(static_cast<uint32_t>(number - 1));
    WriteByteString(out, ToUtf8String(value));
  }
  out.WriteVLong(dsnOffset);
}

void WriteLegacyDocumentData(Directory& directory, const WString& name, const LegacySegmentContent& content,
                             int32_t version) {
  const TestDocumentData& data = content.data;
  std::vector<DocumentRecord> records(data.documents.size());
  // The offsets stay 0 when the content has no sentence texts.
  std::vector<uint64_t> dsnOffsets(data.documents.size(), 0);
  Ref<OutputStream> drs;
  if (data.withStoredWords) drs = directory.CreateOutput(SegmentFileName(name, kStoredWordsExtension));
  Ref<OutputStream> dsn;
  if (data.withSentences) dsn = directory.CreateOutput(SegmentFileName(name, kSentenceTextsExtension));
  for (size_t d = 0; d < data.documents.size(); ++d) {
    const TestDocument& document = data.documents[d];
    records[d].sentenceCount = SentenceCountOf(document);
    records[d].titlePositions = document.titlePositions;
    if (drs) {
      // Offsets are noted before the write, so they name the start of the document's record.
      records[d].drsOffset = drs->Position();
      WriteStoredWords(*drs, document, version);
    }
    if (dsn) {
      dsnOffsets[d] = dsn->Position();
      if (version == 0) {
        WriteOldestSentenceTexts(*dsn, document);
      } else {
        std::vector<WStringView> texts(document.sentences.begin(), document.sentences.end());
        WriteSentenceTexts(*dsn, texts);
      }
    }
  }
  if (drs) drs->Close();
  if (dsn) dsn->Close();

  Ref<OutputStream> din = directory.CreateOutput(SegmentFileName(name, kLegacyDocumentDataExtension));
  // This needs a second pass over the documents, because each record takes the sentence-text
  // offset found in the first.
  for (size_t d = 0; d < data.documents.size(); ++d) {
    records[d].dataOffset = din->Position();
    WriteStoredAttributes(*din, data.documents[d], version, dsnOffsets[d]);
  }
  din->Close();

  Ref<OutputStream> ddx = directory.CreateOutput(SegmentFileName(name, kLegacyDocumentIndexExtension));
  for (const DocumentRecord& record : records) {
    if (version > 0) {
      WriteDocumentRecord(*ddx, record);
      continue;
    }
    // The fields take 8 + 2 + 8 = 18 bytes, so a document's record starts at 18 times its number.
    ddx->WriteLong(static_cast<int64_t>(record.dataOffset));
    ddx->WriteShort(static_cast<uint16_t>(record.sentenceCount));
    ddx->WriteLong(static_cast<int64_t>(record.drsOffset));
  }
  ddx->Close();

  if (version > 0) {
    Ref<OutputStream> ver = directory.CreateOutput(SegmentFileName(name, kLegacyVersionExtension));
    ver->WriteInt(version);
    ver->WriteInt(content.skipInterval);
    if (version >= 3) ver->WriteInt(content.payloadSize);
    if (version >= 6) {
      WriteAttributeTable(*ver, data.attributes, version);
      // The sort names reuse the attribute table's form, with 0 in place of a type.
      std::vector<std::pair<WString, int32_t>> sortNames;
      for (const WString& sortName : data.sortedNames) sortNames.emplace_back(sortName, 0);
      WriteAttributeTable(*ver, sortNames, version);
    }
    ver->Close();
  }
  if (version < 6) {
    Ref<OutputStream> atr = directory.CreateOutput(SegmentFileName(name, kAttributeTableExtension));
    WriteAttributeTable(*atr, data.attributes, version);
    atr->Close();
  }
  if (!data.sortedNames.empty()) {
    const size_t columns = data.sortedNames.size();
    Ref<OutputStream> srt = directory.CreateOutput(SegmentFileName(name, kLegacySortDataExtension));
    for (const TestDocument& document : data.documents) {
      // Every row has the same width: missing values stay kNoSortValue and surplus ones are
      // dropped.
      std::vector<int32_t> row(columns, kNoSortValue);
      std::copy_n(document.sortValues.begin(), std::min(columns, document.sortValues.size()), row.begin());
      WriteInt32Row(*srt, row);
    }
    srt->Close();
  }
}

}  // namespace

void WriteLegacySegment(Directory& directory, const WString& name, const LegacySegmentContent& content,
                        int32_t version) {
  WriteLegacyPostings(directory, name, content, version);
  WriteLegacyDocumentData(directory, name, content, version);
}

LegacySample::LegacySample(TestAttributeManager& attributes) {
  // ContentFor lists these attributes in the same order and stores their values under the numbers
  // 1 to 3, so a change here must be made there too.
  attributes.Define(u"title", {.type = kAttributeString});
  attributes.Define(u"size", {.type = kAttributeInteger, .sortable = true});
  attributes.Define(u"author", {.type = kAttributeString, .sortable = true});
  for (int32_t d = 0; d < kDocuments; ++d) authorValues_.push_back(attributes.InternValue(AuthorOf(d)));
}

WString LegacySample::TitleOf(int32_t d) {
  // Document 1 makes the ways of counting differ: its title is 11 bytes in UTF-8, the count in
  // version 0, but 8 units, the count in versions 1 to 3.
  return d == 1 ? u"Zo\u00eb \U0001F600 1" : UTF8ToWide("Title " + std::to_string(d));
}

WString LegacySample::AuthorOf(int32_t d) { return UTF8ToWide("Author " + std::to_string(d % 5)); }

WString LegacySample::SentenceOf(int32_t d, int32_t k) {
  return UTF8ToWide("Sentence " + std::to_string(d) + "." + std::to_string(k)) +
         (d == 5 ? u" \u03a9mega." : u" about alpha.");
}

// The version changes only the payload size and the form of the stored words. The rest is equal
// for all versions, so results can be compared between them.
LegacySegmentContent LegacySample::ContentFor(int32_t version) const {
  LegacySegmentContent content;
  content.payloadSize = version >= 3 ? 2 : 0;
  TestDocumentData& data = content.data;
  data.attributes = {{u"title", kAttributeString}, {u"size", kAttributeInteger}, {u"author", kAttributeString}};
  data.sortedNames = {u"size", u"author"};
  for (int32_t d = 0; d < kDocuments; ++d) {
    TestDocument& document = data.documents.emplace_back();
    // Document 3 has no stored attributes, which gives an attribute record without pairs.
    if (d != 3) document.stored = {{1, TitleOf(d)}, {2, UTF8ToWide(std::to_string(d * 10))}, {3, AuthorOf(d)}};
    for (int32_t k = 0; k < BodySentencesOf(d); ++k) document.sentences.push_back(SentenceOf(d, k));
    document.titlePositions = d + 1;
    // The values follow the order of sortedNames: size, then author.
    document.sortValues = {d * 10, AuthorValue(d)};
    if (version == 0) {
      // The first entry holds the title's words; the body sentences follow in order.
      document.words.push_back({{"title", "title"}});
      for (int32_t k = 0; k < BodySentencesOf(d); ++k) {
        document.words.push_back({{"sentence", "sentence"}, {"alpha", "alpha"}});
      }
    } else {
      document.words.push_back({{"titl", "Title"}});
      for (int32_t k = 0; k < BodySentencesOf(d); ++k) {
        document.words.push_back({{"sentenc", "Sentence"}, {"", "", true}, {"alpha", "alpha", true}});
      }
    }
  }
  auto alpha = std::make_shared<MemoryPostings>();
  // Twelve documents make three full blocks at interval 4, with no short one left over.
  for (int d = 0; d < kDocuments; ++d) alpha->Add(d, {{d, 1}, {d + 3, 2}});
  content.terms[u"alpha"] = alpha;
  content.terms[u"beta"] = MakePostings({{2, {7}}, {5, {7}}, {11, {7}}});
  content.terms[u"gamma"] = MakePostings({{0, {1}}, {1, {1}}, {4, {1}}, {8, {1}}, {9, {1}}});
  // The leading space sorts before letters, so this is the first term of the map.
  content.terms[u" .a.title.x"] = MakePostings({{0, {0}}});
  return content;
}

void WriteCurrentSegment(Directory& directory, const WString& name, const LegacySegmentContent& content) {
  WriteTestSegment(directory, name, content.terms, {.payloadSize = content.payloadSize});
  // The content is const, so the switches are changed on a copy. The content's skip interval is
  // not passed on.
  TestDocumentData data = content.data;
  data.withUrlFingerprints = false;
  data.withDocumentFingerprints = false;
  data.payloadSize = content.payloadSize;
  WriteTestDocumentData(directory, name, data);
}

}  // namespace Toveld::Testing
