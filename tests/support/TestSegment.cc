/*
 * Feeds postings one term at a time to the index's own PostingsWriter, which fills the two
 * postings outputs, and passes each term's finished TermInfo on to the term dictionary. AddTerm is
 * a loop over the same StartTerm, AddPosting, AddOccurrence and FinishTerm calls that a test may
 * make itself. Close comes last and writes the version record, whose default document count rests
 * on the largest document seen in AddPosting.
 */
#include "tests/support/TestSegment.h"

#include "index/format/SegmentFileNames.h"
#include "index/format/SegmentFormat.h"
#include "runtime/CompoundFileReader.h"

namespace Toveld::Testing {

// Each byte is the sum cut to its low 8 bits. Document 3 at position 7 with size 2 gives 112 and
// 143; document 30 at position 10 starts from 340, stored as 84.
void TestPayload(int document, int position, int32_t payloadSize, uint8_t* out) {
  for (int32_t i = 0; i < payloadSize; ++i) out[i] = static_cast<uint8_t>(document * 7 + position * 13 + i * 31);
}

TestSegmentWriter::TestSegmentWriter(Directory& dir, WString name, TestSegmentOptions options)
    : dir_(dir), name_(std::move(name)), options_(options), payload_(static_cast<size_t>(options.payloadSize)) {
  frq_ = dir_.CreateOutput(SegmentFileName(name_, kFrqExtension));
  prx_ = dir_.CreateOutput(SegmentFileName(name_, kPrxExtension));
  // The header goes out before the postings writer gets the stream, so that the postings follow
  // it.
  WriteFrqHeader(*frq_, options_.payloadSize);
  postings_ = std::make_unique<PostingsWriter>(*frq_, *prx_, options_.payloadSize);
  terms_ = std::make_unique<TermDictionaryWriter>(dir_, name_);
  terms_->SetIndexInterval(options_.indexInterval);
}

TestSegmentWriter::~TestSegmentWriter() = default;

void TestSegmentWriter::StartTerm() { postings_->StartTerm(); }

void TestSegmentWriter::AddPosting(int document, int freq) {
  postings_->AddPosting(document, freq);
  currentDocument_ = document;
  // The maximum starts at -1, so a segment without postings gets a default count of 0.
  if (document > maxDocument_) maxDocument_ = document;
}

void TestSegmentWriter::AddOccurrence(int position, int sentence) {
  TestPayload(currentDocument_, position, options_.payloadSize, payload_.data());
  // A payload size of 0 leaves the buffer empty, and null is passed rather than whatever data()
  // returns for an empty vector.
  postings_->AddOccurrence(position, sentence, payload_.empty() ? nullptr : payload_.data());
}

void TestSegmentWriter::FinishTerm(const WString& term) {
  const TermInfo info = postings_->FinishTerm();
  // A term that got no postings is left out of the dictionary.
  if (info.docFreq > 0) terms_->AddTerm(term, info);
}

void TestSegmentWriter::AddTerm(const WString& term, const MemoryPostings& postings) {
  StartTerm();
  for (size_t i = 0; i < postings.Size(); ++i) {
    const size_t begin = postings.Begin(i);
    // The entry after the last document must also have a Begin, since it marks where the last
    // document's occurrences stop. Occurrences at 1 and 7 give a freq of 2.
    const size_t end = postings.Begin(i + 1);
    AddPosting(postings.Document(i), static_cast<int>(end - begin));
    for (size_t k = begin; k < end; ++k) {
      AddOccurrence(postings.Occurrence(k).position, postings.Occurrence(k).sentence);
    }
  }
  FinishTerm(term);
}

void TestSegmentWriter::Close() {
  terms_->Close();
  frq_->Close();
  prx_->Close();
  // Any negative option means "derive it": documents 3 and 9 give 10. An explicit 0 is kept.
  const int32_t documentCount = options_.documentCount >= 0 ? options_.documentCount : maxDocument_ + 1;
  std::unique_ptr<CompoundFileWriter> ddi = dir_.CreateCompoundFile(SegmentFileName(name_, kDocumentDataExtension));
  Ref<OutputStream> version = ddi->CreateFile(WString(kVersionSubFile), kVersionSubFileLength);
  WriteVersionSubFile(*version, documentCount, options_.payloadSize);
  version->Close();
  ddi->Close();
}

void WriteTestSegment(Directory& dir, const WString& name,
                      const std::map<WString, std::shared_ptr<const MemoryPostings>>& terms,
                      TestSegmentOptions options) {
  TestSegmentWriter writer(dir, name, options);
  for (const auto& [term, postings] : terms) writer.AddTerm(term, *postings);
  writer.Close();
}

Ref<SegmentReader> OpenTestSegmentReader(const Ref<Directory>& dir, const WString& name) {
  return MakeRef<SegmentReader>(dir, name, ReadSegmentDocumentCount(*dir, name));
}

}  // namespace Toveld::Testing
