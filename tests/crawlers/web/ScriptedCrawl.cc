/*
 * Drives a CrawlState with canned replies and reads back what a crawl committed, so tests can
 * check both without a network. RunCrawl hands each record from NextPage to the Record call that
 * fits its scripted status. ReadCommittedState opens the files by name, independently of any
 * CrawlState, and so sees only what was committed.
 */
#include "tests/crawlers/web/ScriptedCrawl.h"

#include "crawlers/urls/UrlNormalization.h"
#include "crawlers/web/CrawlStateFile.h"
#include "index/format/LittleEndian.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/DirectoryFixture.h"

namespace Toveld::Testing {

std::vector<std::string> RunCrawl(CrawlState& state, const ScriptedSite& site, int pageLimit) {
  std::vector<std::string> fetched;
  CrawlRecord record;
  // The limit is tested first, so no page is taken from the state and then left unhandled.
  while (static_cast<int>(fetched.size()) < pageLimit && state.NextPage(record, kAnyHops)) {
    fetched.push_back(record.url);
    const auto found = site.find(record.url);
    ScriptedPage page;
    if (found != site.end()) {
      page = found->second;
    } else {
      page.status = 404;
    }
    HttpReply reply;
    reply.status = page.status;
    reply.fileTime = page.fileTime;
    reply.location = page.location;
    // Tested before the ranges below: 204 would otherwise go through the content check and 304 be
    // recorded as a redirect.
    if (page.status == 204 || page.status == 304) {
      state.RecordNotModified(record);
    } else if (page.status >= 200 && page.status < 300) {
      const CrawlState::Content content = state.CheckContent(record, page.content);
      if (content != CrawlState::kDuplicate) state.RecordPage(record, reply, record.url, page.links, content);
    } else if (page.status >= 300 && page.status < 400) {
      state.RecordRedirect(record, reply);
    } else if (page.status >= 400 && page.status < 500) {
      state.RecordError(record, page.status);
    }
  }
  return fetched;
}

std::map<std::string, CrawlRecord> ReadCommittedState(const Ref<Directory>& directory, const WString& name,
                                                      std::string* fault) {
  std::string problem;
  std::map<std::string, CrawlRecord> records;
  CrawlStateFile state(directory, name);
  if (!state.IsMissing()) {
    const Bytes index = ReadAllBytes(*directory, name + u".crawl.idx");
    CrawlRecord record;
    for (int32_t i = 0; i < state.EntryCount() && problem.empty(); ++i) {
      // An index entry is 16 bytes with the fingerprint in its first 8, so entry 3 starts at byte
      // 48.
      const uint64_t fingerprint = GetLE64(index.data() + 16 * static_cast<size_t>(i));
      if (i > 0 && GetLE64(index.data() + 16 * static_cast<size_t>(i - 1)) >= fingerprint) {
        problem = Format("entry %d is not above the one before", i);
        break;
      }
      try {
        state.ReadEntry(i, record);
      } catch (const ServerRuntimeError& e) {
        problem = Format("entry %d cannot be read: %ls", i, e.message);
        break;
      }
      // A mismatched record is still stored below; the loop condition then ends the reading.
      if (UrlFingerprint(record.url) != fingerprint) problem = Format("entry %d is not %s", i, record.url);
      records[record.url] = record;
    }
  }
  if (fault != nullptr) *fault = problem;
  return records;
}

}  // namespace Toveld::Testing
