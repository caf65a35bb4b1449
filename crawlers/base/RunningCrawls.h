// RunningCrawls: every crawl that runs in the process, so that the server's
// stop sequence can end them all before anything they use goes.
//
// A crawler enters its crawl here when it starts one and leaves when the
// crawl thread ends (CrawlerImpl); the registry holds a reference to it
// meanwhile. EndRunningCrawls closes the process to crawls: no crawl starts
// from then on, every crawler that crawls is ended (ICrawler::EndCrawl: it
// stops at its next continuation test, a paused one is resumed first), and
// the call waits for their threads to end, at most `limit`. Each crawler
// whose crawl still runs then writes its statistics as they stand
// (ICrawler::SaveCrawlStatistics).
//
// The state is never destroyed, so that a crawl thread that ends while the
// process exits still finds it.
//
// Thread-safety: any thread. Lock order: a crawler's status lock, then the
// registry's own lock; EndRunningCrawls ends the crawls outside it.
#pragma once

#include <chrono>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Ref.h"

namespace Toveld {

// Counts a crawl thread of `crawler` in; false (nothing counted) once the
// crawls are closed.
bool EnterRunningCrawls(const Ref<ICrawler>& crawler);
// Counts one crawl thread of `crawler` out.
void LeaveRunningCrawls(ICrawler* crawler);

// Closes the process to crawls and ends those that run; true when none runs
// any more within `limit`, false when some still do.
bool EndRunningCrawls(std::chrono::milliseconds limit);

// Opens the process to crawls again; for tests that stop a server in a
// process that goes on.
void ReopenCrawlsForTesting();

}  // namespace Toveld
