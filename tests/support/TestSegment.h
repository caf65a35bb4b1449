// TestSegment: writes a segment's postings and term files (".frq", ".prx",
// ".id1", ".id2") and its ".ddi" version record with the index's own
// writers, for tests and benchmarks of the readers.
//
//   TestSegmentWriter w(*dir, u"en1", {.payloadSize = 2});
//   w.AddTerm(u"apple", *MakePostings({{3, {1, 7}}, {9, {2}}}));
//   w.Close();
//
// Terms must be added in increasing unit order. Occurrence payloads are not
// stored in MemoryPostings: the writer stores TestPayload's bytes, so a test
// can recompute what each occurrence must carry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "index/format/PostingsWriter.h"
#include "index/format/SegmentFormat.h"
#include "index/segment/SegmentReader.h"
#include "index/format/TermDictionaryWriter.h"
#include "runtime/Directory.h"
#include "runtime/OutputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "tests/support/MemoryPostings.h"

namespace Toveld::Testing {

struct TestSegmentOptions {
  int32_t payloadSize = 0;
  int32_t indexInterval = kDefaultTermIndexInterval;
  // Written into the version record; by default one past the largest
  // document added.
  int32_t documentCount = -1;
};

// The payload bytes stored with the occurrence at `position` of `document`.
void TestPayload(int document, int position, int32_t payloadSize, uint8_t* out);

class TestSegmentWriter {
 public:
  TestSegmentWriter(Directory& dir, WString name, TestSegmentOptions options = {});
  ~TestSegmentWriter();
  TestSegmentWriter(const TestSegmentWriter&) = delete;
  TestSegmentWriter& operator=(const TestSegmentWriter&) = delete;

  void AddTerm(const WString& term, const MemoryPostings& postings);
  // The same one piece at a time: StartTerm, then per document AddPosting
  // and its freq AddOccurrence calls, then FinishTerm.
  void StartTerm();
  void AddPosting(int document, int freq);
  void AddOccurrence(int position, int sentence);
  void FinishTerm(const WString& term);
  void Close();

 private:
  Directory& dir_;
  WString name_;
  TestSegmentOptions options_;
  Ref<OutputStream> frq_;
  Ref<OutputStream> prx_;
  std::unique_ptr<PostingsWriter> postings_;
  std::unique_ptr<TermDictionaryWriter> terms_;
  int currentDocument_ = 0;
  int maxDocument_ = -1;
  std::vector<uint8_t> payload_;
};

// One segment holding `terms` (a map orders its keys as the index does).
void WriteTestSegment(Directory& dir, const WString& name,
                      const std::map<WString, std::shared_ptr<const MemoryPostings>>& terms,
                      TestSegmentOptions options = {});

// A reader of the segment's terms and postings held to that count, as the
// segment itself makes one.
Ref<SegmentReader> OpenTestSegmentReader(const Ref<Directory>& dir, const WString& name);

}  // namespace Toveld::Testing
