// DirCrawlerNatives: com.toveld.server.DirCrawlerImpl, the Java wrapper of
// a directory crawler (type 1; also the proxy of a directory crawler of a
// remote collection). Its natives are those every crawler class has
// (CrawlerNatives.h, statistics read through the directory layout) and
// the root directory, the virtual mapping and the recursion flag. A null
// Java string sets an empty root directory or mapping.
#pragma once

#include <jni.h>

#include <span>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Ref.h"

namespace Toveld {

// A new DirCrawlerImpl with a cell of its own holding `crawler`; null when
// the VM cannot make it (its exception pending).
jobject NewJavaDirCrawler(JNIEnv* env, Ref<ICrawler> crawler);

// The registration table of DirCrawlerImpl (29 rows), in its order.
std::span<const JNINativeMethod> DirCrawlerNativeTable();

// Caches DirCrawlerImpl, and CrawlerStats and ScheduleInfo for every
// crawler class (so it runs before the other crawler classes'
// registrations), then binds the table. A missing class or member ends the
// process with a line in the general log; when the binding itself fails,
// the VM describes its exception and the server goes on without these
// natives.
void RegisterDirCrawlerNatives(JNIEnv* env);

}  // namespace Toveld
