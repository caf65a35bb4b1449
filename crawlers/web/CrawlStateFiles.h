// CrawlStateFiles: the names of a web crawler's state files in its
// collection's directory (the crawler's name followed by the suffix), and
// their removal.
//
//   ".crawl"      the previous crawl's records (CrawlRecord.h)
//   ".crawl.idx"  its index (CrawlStateFile.h)
//   ".dup", ".dup.idx"  the duplicate-content test's files (DupTest.h),
//                 there only while a crawl runs
// A running crawl writes ".crawl.tmp" and, at its commit, ".crawl.idx.tmp".
#pragma once

#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr WStringView kCrawlRecordsSuffix = u".crawl";
inline constexpr WStringView kCrawlIndexSuffix = u".crawl.idx";
inline constexpr WStringView kCrawlTemporarySuffix = u".tmp";

// Deletes the crawler's ".crawl", ".crawl.idx", ".dup" and ".dup.idx", so
// that its next crawl finds every page new. Files that are not there, or
// cannot be deleted, are passed over; raises nothing.
void DeleteCrawlFiles(Ref<Directory> directory, const WString& name);

}  // namespace Toveld
