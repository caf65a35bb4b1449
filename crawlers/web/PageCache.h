// PageCache: the replies that the web crawler's transport handed out in its
// last crawl, kept beside the crawler's other files, and the cache that the
// running crawl writes to take its place.
//
// Files (the crawler's name followed by the suffix):
//   ".crawl.cache"      one record per reply, in the stream encodings:
//                       status VInt; content type, VInt byte count and the
//                       bytes; file time VInt (-1 as 0xFFFFFFFF); header
//                       size VInt; location, VInt byte count and the bytes;
//                       the received bytes, VInt count and the bytes
//   ".crawl.cache.idx"  16-byte entries, one per record: the fingerprint
//                       of the URL exactly as fetched (Fingerprint64OfCString)
//                       and the record's offset in ".crawl.cache", both
//                       little-endian unsigned 64-bit; sorted by fingerprint
//                       ascending (equal fingerprints in any order);
//                       entries = length / 16
// The running crawl writes ".crawl.cache.tmp" and ".crawl.cache.idx.tmp"
// (entries in fetch order); `Close` sorts the new index in its mapped file
// and puts the pair in place with `ReplacePairDurably`, so a crash never
// leaves an index over other data.
//
// The previous cache is never read whole: its index is mapped and searched
// in place, and a record is read when it is asked for.
//
// Thread-safety: none; one crawl thread uses a cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crawlers/web/HttpReply.h"
#include "runtime/Directory.h"
#include "runtime/File.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class PageCache {
 public:
  static constexpr size_t kIndexEntrySize = 16;

  // Opens the previous cache of `name` in `directory` when both of its
  // files can be read (else there is none to look in) and creates the new
  // cache's temporaries. Raises what creating them raises (14).
  PageCache(Ref<Directory> directory, const WString& name);
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // Looks `url` up in the previous cache: true, with `reply` read from its
  // record, when it holds the URL. A record that cannot be read raises the
  // stream's error (13, 15).
  bool Find(const std::string& url, HttpReply& reply);
  // Appends `reply` under `url` to the new cache. Raises 14 when a write
  // fails.
  void Append(const std::string& url, const HttpReply& reply);
  // Ends the crawl's use of the cache. With `replace`, the new cache takes
  // the previous one's place; true when it did. Otherwise the temporaries
  // are deleted: without `replace`, and after a failure before the
  // previous index is deleted, the previous cache stays as it was (a
  // failure after that leaves no usable cache). Raises nothing. The object
  // is not used afterwards.
  bool Close(bool replace);

 private:
  void OpenPrevious();
  bool ReplacePrevious();
  void DeleteTemporaries();

  Ref<Directory> directory_;
  WString name_;
  // The previous cache: the mapped index and the records.
  Ref<MappedFile> previousIndex_;
  size_t previousCount_ = 0;
  Ref<InputStream> previousRecords_;
  // The new cache.
  Ref<OutputStream> newIndex_;
  Ref<OutputStream> newRecords_;
};

// Sorts `count` 16-byte index entries in place by their fingerprint (the
// first 8 bytes, little-endian), ascending as unsigned numbers.
void SortCacheIndex(uint8_t* entries, size_t count);

}  // namespace Toveld
