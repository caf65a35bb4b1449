// JavaCrawlerNatives: com.toveld.server.JavaCrawlerImpl, the Java wrapper
// of a crawler written in Java (types 100 to 199). Its natives are those
// every crawler class has but deleteOnMissingSource's (CrawlerNatives.h,
// statistics read through the Java crawler layout), the crawler's
// parameters as JavaCrawlerParameterInfo records, the setting of their
// values and the re-creation of the crawler's Java object.
//
// setParameterValues pairs names and values up to the shorter array; a
// null element is an empty string, a null array or a value that is not a
// String is refused with a ServerException.
#pragma once

#include <jni.h>

#include <span>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Ref.h"

namespace Toveld {

// A new JavaCrawlerImpl with a cell of its own holding `crawler`; null when
// the VM cannot make it (its exception pending).
jobject NewJavaJavaCrawler(JNIEnv* env, Ref<ICrawler> crawler);

// The registration table of JavaCrawlerImpl (24 rows), in its order.
std::span<const JNINativeMethod> JavaCrawlerNativeTable();

// Caches JavaCrawlerImpl and JavaCrawlerParameterInfo and binds the table.
// The server runs without Java crawler objects when a class or member is
// missing (logged, the natives left unbound); when the binding itself
// fails, the VM describes its exception.
void RegisterJavaCrawlerNatives(JNIEnv* env);

}  // namespace Toveld
