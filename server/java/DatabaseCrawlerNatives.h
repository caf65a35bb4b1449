// DatabaseCrawlerNatives: com.toveld.server.DatabaseCrawlerImpl, the Java
// wrapper of a database crawler (type 2). Its natives are those every
// crawler class has (CrawlerNatives.h, statistics read through the
// database layout), the connection and query settings, the body type, the
// delete-before-crawl flag and a test run of the query, which gives a
// com.toveld.server.DatabaseCrawlerTestResults. A null Java string sets an
// empty value; the password is stored but never handed back ("").
#pragma once

#include <jni.h>

#include <span>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Ref.h"

namespace Toveld {

// A new DatabaseCrawlerImpl with a cell of its own holding `crawler`; null
// when the VM cannot make it (its exception pending).
jobject NewJavaDatabaseCrawler(JNIEnv* env, Ref<ICrawler> crawler);

// The registration table of DatabaseCrawlerImpl (38 rows), in its order.
std::span<const JNINativeMethod> DatabaseCrawlerNativeTable();

// Caches DatabaseCrawlerImpl and DatabaseCrawlerTestResults, then binds the
// table. A missing class or member ends the process with a line in the
// general log; when the binding itself fails, the VM describes its
// exception and the server goes on without these natives.
void RegisterDatabaseCrawlerNatives(JNIEnv* env);

}  // namespace Toveld
