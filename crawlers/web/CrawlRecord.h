// CrawlRecord: one page as the web crawl handles it, and its encoding in the
// crawl state's ".crawl" file.
//
// A ".crawl" record, in the stream encodings:
//   URL                  VInt byte count, then the bytes
//   file time            VInt (-1 as 0xFFFFFFFF)
//   status               VInt
//   hops                 VInt
//   content fingerprint  Long (8 bytes, most significant first)
//   link count           VInt
//   links                link count x Long
// A link written as 0 is one the crawl did not follow; readers skip it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"

namespace Toveld {

struct CrawlRecord {
  static constexpr int32_t kDuplicateStatus = 999;
  static constexpr int32_t kRedirectStatus = 998;

  // The page's normalised URL.
  std::string url;
  // The transport's time of the page at its last fetch (-1 when the server
  // gave none); 0 for a page not fetched yet, so 0 means "new".
  int32_t fileTime = 0;
  // The last fetch's status; 999 a duplicate, 998 a redirect, 0 a page still
  // queued when a crawl was stopped.
  int32_t status = 0;
  // Links from the root (the root 0).
  int32_t hops = 0;
  // The parsed document's fingerprint; 0 when none was taken.
  uint64_t contentFingerprint = 0;
  // URL fingerprints of the page's links, in document order.
  std::vector<uint64_t> links;
  // True when the page came from this crawl's queue, false when it is a
  // record of the previous crawl that no link of this crawl reached.
  bool queued = true;
};

// Appends `record` (every link as it is, 0 included). Raises 14 when the
// stream cannot write.
void WriteCrawlRecord(OutputStream& out, const CrawlRecord& record);

// Reads the record at the stream's position into `record`, leaving out
// links of 0; `queued` is not touched. A URL or link list longer than the
// bytes left in the file raises 15 (the file's name), as does a record cut
// short.
void ReadCrawlRecord(InputStream& in, CrawlRecord& record);

}  // namespace Toveld
