// HttpCrawlerNatives: com.toveld.server.HttpCrawlerImpl, the Java wrapper
// of a web crawler (type 0). Its natives are those every crawler class has
// (CrawlerNatives.h, statistics read through the web layout), the web
// settings, the filter rules and the path of the crawl database.
//
// The 8-bit settings cross as NarrowJavaStrings.h says. A null Java string
// given to a setter changes nothing; a null filter array removes every
// rule, and a null element in it is skipped. The proxy password is stored
// but never handed back: its getter gives "".
#pragma once

#include <jni.h>

#include <span>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Ref.h"

namespace Toveld {

// A new HttpCrawlerImpl with a cell of its own holding `crawler`; null when
// the VM cannot make it (its exception pending).
jobject NewJavaHttpCrawler(JNIEnv* env, Ref<ICrawler> crawler);

// The registration table of HttpCrawlerImpl (62 rows), in its order.
std::span<const JNINativeMethod> HttpCrawlerNativeTable();

// Caches HttpCrawlerImpl and binds the table. The server runs without web
// crawler objects when the class or a member is missing (logged, the
// natives left unbound); when the binding itself fails, the VM describes
// its exception.
void RegisterHttpCrawlerNatives(JNIEnv* env);

}  // namespace Toveld
