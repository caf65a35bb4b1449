// CrawlerCollectionInterface: what a collection offers its crawlers and the
// parser host: documents in and out, the collection folder, uses, the log,
// the attribute definitions and the crawler table. The local collection
// implements it; the operations keep this order.
//
// Thread-safety: any thread may call any operation (crawl threads do).
#pragma once

#include <cstdint>

#include "crawlers/interfaces/ICrawler.h"
#include "index/AttributeAndFieldManager.h"
#include "index/DocumentInterfaces.h"
#include "index/terms/AttributeValueIterator.h"
#include "runtime/Directory.h"
#include "runtime/Log.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class CrawlerCollectionInterface {
 public:
  // Removes every document whose attribute `name` has the value `value`.
  virtual void RemoveDocumentsByAttribute(const WString& name, const WString& value) = 0;
  // Removes the document whose "__url" is `url` as written (URLs that
  // differ from it in letter case name other documents); nothing when none
  // has it.
  virtual void RemoveDocument(const WString& url) = 0;
  // Results whose URL begins with `prefix` (any case) show `replacement`
  // in its place; an empty replacement removes the prefix's mapping.
  virtual void SetUrlMapping(const WString& prefix, const WString& replacement) = 0;
  virtual void Optimize(bool inBackground) = 0;
  virtual void Flush(bool inBackground) = 0;
  // 0: accepted, the collection owns the document from now on; 1 the same
  // content is indexed under another URL, 2 unchanged, 4 no "__url": the
  // caller keeps the document and releases it.
  virtual int32_t AddDocument(IDocumentBase* document) = 0;
  // The collection folder; crawlers keep their files there.
  virtual Ref<Directory> GetDirectory() = 0;
  // One use of the collection; raises 2 (the name) when it is disabled,
  // taking nothing. Release gives back a use that Acquire took.
  virtual void Acquire() = 0;
  virtual void Release() = 0;
  // The indexed values of attribute `name` from `start` on, in term order,
  // up to the attribute's last value (texts passed lower-cased).
  virtual StringArrayRange GetDocumentsWithAttribute(const WString& name, const WString& start) = 0;
  virtual LogSink* GetLogSink() = 0;
  virtual AttributeAndFieldManager* GetAttributeAndFieldManager() = 0;
  virtual WString GetName() = 0;
  // Enters an existing crawler in the table and saves the settings; raises
  // 6 when the table holds its name (any case).
  virtual void AddCrawler(Ref<ICrawler> crawler) = 0;
  // Raises when the collection takes no change to its documents (90 for a
  // read-only one).
  virtual void RequireWritable() {}
  // Raises when a crawl may not start now, so that it is refused before
  // it starts: what RequireWritable raises, 2 for a disabled collection,
  // and, while the collection stops its crawls to become read-only (90) or
  // disabled (2), that.
  virtual void RequireCrawlable() { RequireWritable(); }

 protected:
  ~CrawlerCollectionInterface() = default;
};

}  // namespace Toveld
