/*
 * Turns one inverted document and its attributes into segment files, in an order set by what each
 * step needs. The constructor fixes the sort columns and the dimension count. Write fills the
 * attribute table, and WriteDocumentData uses its numbers while it collects the sort keys and the
 * dimension row, which are written out only after that pass. The pass also adds dimension terms to
 * the inverted document, so WritePostings, which sorts and groups the occurrences, has to run
 * last.
 */
#include "index/inversion/OneDocumentSegmentWriter.h"

#include <algorithm>
#include <vector>

#include "index/format/AttributeName2Integer.h"
#include "index/format/DimensionFiles.h"
#include "index/format/DocumentRecord.h"
#include "index/format/FingerprintTable.h"
#include "index/format/Int32Table.h"
#include "index/format/LittleEndian.h"
#include "index/format/PostingsWriter.h"
#include "index/format/SegmentFileNames.h"
#include "index/format/SegmentFormat.h"
#include "index/format/SentenceTexts.h"
#include "index/format/SortedAttributeNames.h"
#include "index/format/StoredAttributes.h"
#include "index/format/SubFileWriting.h"
#include "index/format/TermDictionaryWriter.h"
#include "index/analysis/LanguageProcessingLatinBased.h"
#include "runtime/CompoundFileWriter.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

constexpr WStringView kInsertedAttribute = u"__inserted";

// The pieces of a tokenized dimension value: cut at each ',', each piece
// from its first unit that is not white space to the next ',' (trailing
// white space stays); white space after the last ',' gives no piece.
std::vector<WStringView> DimensionPieces(WStringView value) {
  // Adjacent commas give an empty piece: " a, b ,,c" yields "a", "b ", "" and "c".
  std::vector<WStringView> pieces;
  size_t p = 0;
  while (p < value.size()) {
    while (p < value.size() && LanguageProcessingLatinBased::IsWhiteSpace(value[p])) ++p;
    if (p == value.size()) break;
    const size_t comma = std::min(value.find(u',', p), value.size());
    pieces.push_back(value.substr(p, comma - p));
    p = comma + 1;
  }
  return pieces;
}

// Adds value number `value` to a dimension's slot of the row: the first
// value is kept as its number; several distinct values become an interned
// list of their numbers.
int32_t AddDimensionValue(AttributeAndFieldManager& attributes, int32_t dimension, int32_t slot, int32_t value) {
  // A slot of 0 holds nothing yet, a positive one is a single value number, and a negative one
  // names an interned list. A repeat of the single value changes nothing.
  if (slot == 0 || slot == value) return value;
  std::vector<int32_t> values;
  if (slot > 0) {
    values.push_back(slot);
  } else if (IdList list = attributes.GetIdList(slot)) {
    values = *list;
  }
  // The list stays ascending and free of duplicates, so the order in which values arrive does not
  // change its contents. Slot 7 with value 3 gives the list 3, 7; adding 7 again finds it and
  // keeps the slot.
  auto place = std::lower_bound(values.begin(), values.end(), value);
  if (place != values.end() && *place == value) return slot;
  values.insert(place, value);
  return attributes.InternIdList(dimension, values.data(), static_cast<int32_t>(values.size()));
}

}  // namespace

OneDocumentSegmentWriter::OneDocumentSegmentWriter(DocumentWriter& inverted, IDocumentBase& document,
                                                   InternalDocumentBase& internal,
                                                   const DocumentWriter::Settings& settings)
    : inverted_(inverted), document_(document), internal_(internal), settings_(settings) {
  // Without an attribute manager there are no names and the count stays 0, so the segment gets no
  // sort keys and no dimension files.
  if (settings_.attributes != nullptr) {
    settings_.attributes->ListNames(sortedNames_);
    dimensionCount_ = settings_.attributes->GetDimensionCount();
  }
  const int32_t sortedCount = static_cast<int32_t>(sortedNames_.size());
  if (sortedCount > kMaxSortedAttributes) throw ServerRuntimeError(kErrorTooManySortableAttributes, sortedCount, kMaxSortedAttributes);
  if (dimensionCount_ > kMaxDimensions) throw ServerRuntimeError(kErrorTooManyDimensions, dimensionCount_, kMaxDimensions);
}

void OneDocumentSegmentWriter::Write(Directory& directory, const WString& name) {
  Ref<OutputStream> dsn;
  if (settings_.usesSentences) dsn = directory.CreateOutput(SegmentFileName(name, kSentenceTextsExtension));
  std::unique_ptr<CompoundFileWriter> ddi = directory.CreateCompoundFile(SegmentFileName(name, kDocumentDataExtension));

  WriteFixedSubFile(*ddi, kVersionSubFile, kVersionSubFileLength,
                    [&](OutputStream& out) { WriteVersionSubFile(out, 1, settings_.extraDataSize); });
  WriteFixedSubFile(*ddi, kDocumentIndexSubFile, kDocumentRecordSize, [&](OutputStream& out) {
    WriteDocumentRecord(out, DocumentRecord{0, inverted_.RecordedSentenceCount(), 0, inverted_.RecordedTitleLength()});
  });
  // This table has to be filled before the document data, which stores attributes under the
  // numbers found in it.
  AttributeName2Integer table;
  if (settings_.attributes != nullptr) settings_.attributes->WriteDefinitions(table);
  WriteStreamedSubFile(*ddi, kAttributesSubFile, [&](OutputStream& out) { table.Write(out); });
  WriteStreamedSubFile(*ddi, kSortedAttributesSubFile,
                       [&](OutputStream& out) { WriteSortedAttributeNames(out, sortedNames_); });
  const WChar* context;
  if (document_.GetAttribute(u"__context", &context)) {
    WriteFixedSubFile(*ddi, kContextSubFile, 4,
                      [&](OutputStream& out) { WriteLE32(out, static_cast<uint32_t>(ParseInt32(context))); });
  }
  if (!settings_.allowDuplicateDocuments) {
    WriteFixedSubFile(*ddi, kDocumentFingerprintsSubFile, kFingerprintRecordSize,
                      [&](OutputStream& out) { WriteFingerprintRecord(out, internal_.GetFingerprint(), 0); });
  }
  const WChar* url;
  document_.GetAttribute(u"__url", &url);
  WriteFixedSubFile(*ddi, kUrlFingerprintsSubFile, kFingerprintRecordSize, [&](OutputStream& out) {
    WriteFingerprintRecord(out, UrlFingerprint(url), 0);
  });

  // The document data callback fills both through references, so the sort data and the dimension
  // files must come after it. Entries it leaves alone keep the defaults: kNoSortValue for a sort
  // key, 0 for a dimension without a value.
  std::vector<int32_t> sortKeys(sortedNames_.size(), kNoSortValue);
  std::vector<int32_t> dimensionRow(static_cast<size_t>(dimensionCount_), 0);
  WriteStreamedSubFile(*ddi, kDocumentDataSubFile,
                       [&](OutputStream& out) { WriteDocumentData(out, table, sortKeys, dimensionRow); });
  if (!sortKeys.empty()) {
    WriteFixedSubFile(*ddi, kSortDataSubFile, 4 * sortKeys.size(),
                      [&](OutputStream& out) { WriteInt32Row(out, sortKeys); });
  }

  if (dimensionCount_ > 0) {
    Ref<OutputStream> dim = directory.CreateOutput(SegmentFileName(name, kDimensionRowsExtension));
    // The row stands for one document, hence the count of 1, and the map entry sends that document
    // to row 0.
    WriteDimensionRow(*dim, dimensionRow, 1);
    dim->Close();
    Ref<OutputStream> dmm = directory.CreateOutput(SegmentFileName(name, kDimensionMapExtension));
    WriteDimensionMapEntry(*dmm, dimensionCount_, 0);
    dmm->Close();
  }
  if (dsn) {
    // Sentences 2 to B: the body's, as far as B counts them.
    const std::vector<DocumentWriter::SentenceRange>& sentences = inverted_.sentenceRanges();
    const WChar* const text = inverted_.bodyText();
    // Sentence 1 has no range here, hence the minus one: with B at 4 and five ranges, count is 3
    // and texts[0] is sentence 2.
    const size_t count = std::min(sentences.size(), static_cast<size_t>(inverted_.RecordedSentenceCount() - 1));
    std::vector<WStringView> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const DocumentWriter::SentenceRange& range = sentences[i];
      // Both ends of a range are inclusive, so 10 to 14 is 5 units. An empty range still adds an
      // empty text, because a text's place in the list gives its sentence number. The views point
      // into the body text, which must stay in place until they are written.
      texts.push_back(range.first > range.last
                          ? WStringView()
                          : WStringView(text + range.first, static_cast<size_t>(range.last - range.first + 1)));
    }
    WriteSentenceTexts(*dsn, texts);
    dsn->Close();
  }

  WritePostings(directory, name, *ddi);
}

void OneDocumentSegmentWriter::WriteDocumentData(OutputStream& out, const AttributeName2Integer& table,
                                                 std::vector<int32_t>& sortKeys, std::vector<int32_t>& dimensionRow) {
  AttributeAndFieldManager* attributes = settings_.attributes;
  // The last value of each sortable attribute: only it becomes the sort key.
  std::vector<const AttributePair*> sortValues(sortKeys.size(), nullptr);
  std::vector<int32_t> sortTypes(sortKeys.size(), kAttributeString);
  for (const AttributePair* pair = internal_.AttributesBegin(); attributes && pair != internal_.AttributesEnd();
       ++pair) {
    Ref<AttributeDefinition> definition;
    // Storing, sorting and dimensions are independent of one another, so an attribute may take
    // part in all three. A name the manager does not find is skipped for each of them.
    if (!attributes->FindAttribute(pair->name, definition)) continue;
    if (definition->returnedWithResults) {
      const int32_t number = table.Find(definition->name);
      if (number >= 1) WriteStoredAttribute(out, number, pair->value);
    }
    if (definition->sortable) {
      // An attribute made sortable after the constructor ran is not in sortedNames_ and gets no
      // column.
      auto column = std::find(sortedNames_.begin(), sortedNames_.end(), definition->name);
      if (column != sortedNames_.end()) {
        const size_t j = static_cast<size_t>(column - sortedNames_.begin());
        sortValues[j] = pair;
        sortTypes[j] = definition->type;
      }
    }
    if (definition->dimension != 0) AddDimensionTerms(*definition, pair->value, dimensionRow);
  }
  WriteStoredAttributesEnd(out, 0);

  const int32_t now = settings_.system->Now();
  for (size_t j = 0; j < sortKeys.size(); ++j) {
    // Tested first, so the current time wins over a value the document itself gives for this
    // attribute.
    if (sortedNames_[j] == kInsertedAttribute) {
      sortKeys[j] = now;
    } else if (sortValues[j] == nullptr) {
      continue;
    } else if (sortTypes[j] == kAttributeString) {
      sortKeys[j] = attributes->InternValue(sortValues[j]->value);
    } else {
      sortKeys[j] = ParseInt32(sortValues[j]->value);
    }
  }
}

void OneDocumentSegmentWriter::AddDimensionTerms(const AttributeDefinition& definition, const WString& value,
                                                 std::vector<int32_t>& dimensionRow) {
  AttributeAndFieldManager& attributes = *settings_.attributes;
  const int32_t dimension = definition.dimension;
  // Dimensions are numbered from 1. One numbered past the row, such as 4 in a row of 3, gets no
  // slot, but its terms are still indexed.
  const bool inRow = dimension >= 1 && static_cast<size_t>(dimension) <= dimensionRow.size();
  const WString prefix = DimensionTermPrefix(definition.name);
  // An untokenized value is one piece, commas and white space included.
  const std::vector<WStringView> pieces =
      definition.tokenized ? DimensionPieces(value) : std::vector<WStringView>{WStringView(value)};
  for (WStringView piece : pieces) {
    // The value is numbered as written; its term is lower-cased.
    if (inRow) {
      // The slot carries over between pieces and between repeated attributes of the same
      // dimension, so their values gather in it.
      int32_t& slot = dimensionRow[static_cast<size_t>(dimension - 1)];
      slot = AddDimensionValue(attributes, dimension, slot, attributes.InternNumberedValue(dimension, piece));
    }
    inverted_.AddOccurrence(prefix, ToLower(piece), 0, kOccurrenceAttribute | kOccurrenceWord, nullptr);
  }
}

void OneDocumentSegmentWriter::WritePostings(Directory& directory, const WString& name, CompoundFileWriter& ddi) {
  // Sorting puts the occurrences of each term side by side, which the grouping loop below relies
  // on. Occurrences added after this point would break that order.
  inverted_.SortForPostings();
  const std::vector<TermOccurrence>& occurrences = inverted_.occurrences();
  Ref<OutputStream> frq = directory.CreateOutput(SegmentFileName(name, kFrqExtension));
  Ref<OutputStream> prx = directory.CreateOutput(SegmentFileName(name, kPrxExtension));
  TermDictionaryWriter dictionary(directory, name);
  WriteFrqHeader(*frq, settings_.extraDataSize);
  PostingsWriter postings(*frq, *prx, settings_.extraDataSize);
  for (auto o = occurrences.begin(); o != occurrences.end();) {
    auto termEnd = o + 1;
    while (termEnd != occurrences.end() && termEnd->termId == o->termId) ++termEnd;
    postings.StartTerm();
    // A term at positions 2, 5 and 9 gives AddPosting(0, 3) and then three AddOccurrence calls in
    // that order.
    postings.AddPosting(0, static_cast<int32_t>(termEnd - o));
    for (auto p = o; p != termEnd; ++p) postings.AddOccurrence(p->position, p->sentence, p->extraData);
    dictionary.AddTerm(o->term, postings.FinishTerm());
    o = termEnd;
  }
  ddi.Close();
  dictionary.Close();
  frq->Close();
  prx->Close();
}

}  // namespace Toveld
