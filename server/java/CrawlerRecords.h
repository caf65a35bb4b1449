// CrawlerRecords: the Java records the natives of every crawler wrapper
// class build, CrawlerStats and ScheduleInfo. Their classes and members are
// cached once by the registration of the directory crawler class's natives,
// which the Java host runs before the other crawler classes', and read
// afterwards from any thread without a lock.
#pragma once

#include <jni.h>

#include <cstdint>
#include <vector>

#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/interfaces/CrawlStatistics.h"

namespace Toveld {

// Caches both classes and their members (registration only); a missing
// class or member ends the process with its line, since the statistics and
// schedule natives of all four crawler classes rely on them.
void CacheCrawlerRecordClasses(JNIEnv* env);

// A new CrawlerStats from `statistics`, read through the crawler type's
// `layout`: the two times become Dates, and each counter the type keeps
// goes to its field. A field the type does not keep keeps the value the
// Java constructor gives it. Null when the VM cannot make the object or a
// Date (its exception pending).
jobject NewJavaCrawlerStats(JNIEnv* env, const int32_t* statistics, const CrawlStatisticsLayout& layout);

// A ScheduleInfo[] with one element per schedule, in order; null for no
// schedules (never an empty array), and when the VM cannot make the array
// or an element (its exception pending).
jobjectArray NewJavaScheduleInfoArray(JNIEnv* env, const std::vector<CrawlSchedule>& schedules);

}  // namespace Toveld
