/*
 * Turns a segment's term dictionary and postings into text, and lists its files. The postings dump
 * walks the dictionary with one reader and sets up a separate decoder for each term, which yields
 * documents and, inside each, occurrences. The format read from the header and the document count
 * are fetched once and handed to every decoder. Output follows the dictionary and sorted file
 * names, so equal content gives equal text.
 */
#include "tools/dump/SegmentDump.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "index/format/PostingsDecoder.h"
#include "index/format/SegmentFileNames.h"
#include "index/format/SegmentFormat.h"
#include "index/segment/SegmentWordStreamReader.h"
#include "index/format/TermEntryDecoder.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

// The number of documents of a segment, from the "version" sub-file of its
// ".ddi"; postings written without a ".ddi" are only held to the largest
// int32.
int32_t SegmentDocumentCount(Directory& directory, const WString& name) {
  const WString ddiName = SegmentFileName(name, kDocumentDataExtension);
  if (!directory.FileExists(ddiName)) return std::numeric_limits<int32_t>::max();
  return ReadSegmentDocumentCount(directory, name);
}

}  // namespace

// The high four bits come first, so 10 and 255 give "0A FF". Empty input gives an empty string.
std::string HexText(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

std::string DumpPostings(Directory& directory, const WString& name, int32_t postingsPerTerm) {
  const WString frqName = SegmentFileName(name, kFrqExtension);
  const WString prxName = SegmentFileName(name, kPrxExtension);
  const WString termsName = SegmentFileName(name, kTermDictionaryExtension);
  // Tested before the postings files are opened, so a segment without a dictionary gives this line
  // instead of an error.
  if (!directory.FileExists(termsName)) return "no terms\n";
  const SegmentFormat format = ReadFrqHeader(*directory.OpenInput(frqName));
  const int32_t documentCount = SegmentDocumentCount(directory, name);
  Ref<InputStream> termInput = directory.OpenInput(termsName);
  std::string text = Format("terms %d payload %d\n", ReadTermCount(*termInput), format.payloadSize);
  auto terms = MakeRef<SegmentWordStreamReader>(termInput, false, nullptr);
  for (; !terms->end; terms->Next()) {
    text += Format("%ls df=%d\n", terms->GetWord(), terms->GetDocFreq());
    // Every term opens both files anew, so no read position carries over from the term before.
    PostingsDecoder postings(directory.OpenInput(frqName), directory.OpenInput(prxName), terms->Info(), format,
                             documentCount);
    int32_t shown = 0;
    // The limit is tested before NextPosting, so no posting past it is decoded; a limit of 0
    // decodes none. With a limit of 10 and df=12, ten postings show and then "... 2 more".
    while ((postingsPerTerm < 0 || shown < postingsPerTerm) && postings.NextPosting()) {
      ++shown;
      text += Format("  %d:", postings.Document());
      while (postings.NextOccurrence()) {
        text += Format(" %d/%d", postings.Position(), postings.Sentence());
        if (!postings.Payload().empty()) text += "[" + HexText(postings.Payload()) + "]";
      }
      text += "\n";
    }
    if (postingsPerTerm >= 0 && terms->GetDocFreq() > shown)
      text += Format("  ... %d more\n", terms->GetDocFreq() - shown);
  }
  return text;
}

std::string DumpSegmentFiles(Directory& directory, const WString& name) {
  std::vector<WString> names;
  directory.List(names);
  // The dot is part of the prefix so that "en1" does not pick up the files of "en10".
  const WString prefix = name + u'.';
  std::erase_if(names, [&](const WString& file) { return !file.starts_with(prefix); });
  std::sort(names.begin(), names.end());
  std::string text = "files\n";
  for (const WString& file : names) text += Format("  %ls %I64u\n", file, directory.FileLength(file));
  return text;
}

}  // namespace Toveld
