// CrawlStateFile: the previous web crawl's state, read in place: its index
// ".crawl.idx" mapped and searched, its records in ".crawl" read one at a
// time when asked for, and one visited bit per record.
//
// ".crawl.idx": 16-byte entries, each the URL fingerprint (UrlFingerprint)
// and the byte offset of the URL's record in ".crawl", both unsigned 64-bit
// little-endian, sorted by fingerprint ascending, one entry per recorded
// URL; entries = length / 16. States written before URLs kept their letter
// case filed each URL under its case-folded fingerprint
// (CaseFoldedUrlFingerprint); `FindPage` reads both.
//
// A state that is not there (no ".crawl.idx"), or that cannot be used, is
// "missing": every lookup answers false or -1, and the crawl is a first
// crawl. An index whose length is not a whole number of entries, or that
// names an offset beyond ".crawl", or a pair that cannot be opened, is not
// used and logs one level-1 line saying so.
//
// Thread-safety: none; one crawl thread uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crawlers/web/CrawlRecord.h"
#include "runtime/Directory.h"
#include "runtime/File.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class CrawlStateFile {
 public:
  static constexpr size_t kIndexEntrySize = 16;

  // Opens the crawler `name`'s ".crawl" and ".crawl.idx" in `directory`;
  // raises nothing (a failure makes the state missing).
  CrawlStateFile(Ref<Directory> directory, const WString& name);
  CrawlStateFile(const CrawlStateFile&) = delete;
  CrawlStateFile& operator=(const CrawlStateFile&) = delete;

  bool IsMissing() const { return count_ == 0; }
  int32_t EntryCount() const { return count_; }

  // The index entry of `fingerprint`, or -1 (found by interpolation over the
  // fingerprints as unsigned numbers).
  int32_t Find(uint64_t fingerprint) const;
  bool Contains(uint64_t fingerprint) const { return Find(fingerprint) >= 0; }

  // Reads the record of `fingerprint` (ReadEntry); false when the state does
  // not hold it, logged at level 3 as "FP %I64d not found".
  bool GetEntry(CrawlRecord& record, uint64_t fingerprint);
  // Reads the record of the page `url` names (ReadEntry), filed under its
  // fingerprint or, by a state written before, its case-folded one; only
  // a record that names the same URL (both normalised) and that no lookup
  // took before is the page's, so that of two URLs that differ in case each
  // finds its own. False when there is none; nothing is visited then.
  bool FindPage(const std::string& url, CrawlRecord& record);
  // Reads the first record, in index order from the last one handed out
  // here, whose visited bit is clear, with `queued` false; false when none
  // is left.
  bool NextUnvisited(CrawlRecord& record);
  // Sets entry `index`'s visited bit and reads its record (links of 0 left
  // out; `queued` untouched). Raises 15 (the file) for a damaged record, 13
  // when the file cannot be read. REQUIRES: 0 <= index < EntryCount().
  void ReadEntry(int32_t index, CrawlRecord& record);

  // Lets go of both files; the state is missing from then on.
  void Close();

 private:
  void Open(Directory& directory, const WString& name);
  uint64_t FingerprintAt(int32_t index) const;
  uint64_t OffsetAt(int32_t index) const;

  Ref<MappedFile> index_;
  Ref<InputStream> records_;
  int32_t count_ = 0;
  std::vector<bool> visited_;
  int32_t nextUnvisited_ = 0;
};

}  // namespace Toveld
