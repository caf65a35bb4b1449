/*
 * Turns a segment's term dictionary and postings into text that can be compared as a string. The
 * dictionary drives the walk: each term supplies the entry from which a decoder reads its
 * documents, and each document its occurrences. The layout read once from the postings header is
 * handed to every decoder.
 */
#include "tests/support/SegmentDump.h"

#include <limits>

#include "index/PostingsDecoder.h"
#include "index/SegmentFileNames.h"
#include "index/SegmentFormat.h"
#include "index/SegmentWordStreamReader.h"
#include "index/TermEntryDecoder.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TestSegment.h"

namespace Toveld::Testing {

// The segment's name is not in the text, so segments with different names can compare equal. A
// term "fox" found once, in document 3 at position 5 of sentence 1, gives "fox df=1" and then "
// 3: 5/1".
std::string DumpPostings(Directory& directory, const WString& name) {
  const WString frqName = SegmentFileName(name, kFrqExtension);
  const WString prxName = SegmentFileName(name, kPrxExtension);
  const WString termsName = SegmentFileName(name, kTermDictionaryExtension);
  // Tested before the other files are opened, so a segment without terms yields this line even if
  // it has no postings files.
  if (!directory.FileExists(termsName)) return "no terms\n";
  const SegmentFormat format = ReadFrqHeader(*directory.OpenInput(frqName));
  // Postings written without a ".ddi" are only held to the largest int32.
  const int32_t documentCount = directory.FileExists(SegmentFileName(name, kDocumentDataExtension))
                                    ? ReadSegmentDocumentCount(directory, name)
                                    : std::numeric_limits<int32_t>::max();
  Ref<InputStream> termInput = directory.OpenInput(termsName);
  std::string text = Format("terms %d payload %d\n", ReadTermCount(*termInput), format.payloadSize);
  auto terms = MakeRef<SegmentWordStreamReader>(termInput, false, nullptr);
  // The reader already stands on the first term, so `end` is tested before the first Next(); an
  // empty dictionary leaves just the heading line.
  for (; !terms->end; terms->Next()) {
    text += Format("%ls df=%d\n", terms->GetWord(), terms->GetDocFreq());
    // Each term opens its own inputs, so nothing depends on how far the previous term was read.
    PostingsDecoder postings(directory.OpenInput(frqName), directory.OpenInput(prxName), terms->Info(), format,
                             documentCount);
    while (postings.NextPosting()) {
      text += Format("  %d:", postings.Document());
      while (postings.NextOccurrence()) {
        text += Format(" %d/%d", postings.Position(), postings.Sentence());
        if (!postings.Payload().empty()) text += "[" + HexBytes(postings.Payload()) + "]";
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace Toveld::Testing
