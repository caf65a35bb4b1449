/*
 * Builds Java record objects from native crawler data by writing their fields through cached ids.
 * Crawl statistics arrive as a flat int array whose order depends on the kind of crawler, so a
 * layout says which entry feeds which field; schedules are copied member by member.
 * CacheCrawlerRecordClasses must have filled both globals before either builder runs.
 */
#include "server/java/CrawlerRecords.h"

#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaRegistration.h"
#include "server/java/JavaRecordArrays.h"

namespace Toveld {

namespace {

// The two times are Date objects on the Java side and the remaining fields plain ints, so they are
// set in different ways. A new counter needs a member here, a lookup in CacheCrawlerRecordClasses
// and a row in NewJavaCrawlerStats.
struct CrawlerStatsClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID startTime = nullptr;
  jfieldID endTime = nullptr;
  jfieldID newDocuments = nullptr;
  jfieldID unchangedDocuments = nullptr;
  jfieldID changedDocuments = nullptr;
  jfieldID deletedDocuments = nullptr;
  jfieldID processedFiles = nullptr;
  jfieldID seenFiles = nullptr;
  jfieldID duplicateDocuments = nullptr;
  jfieldID rejectedUrls = nullptr;
  jfieldID errors = nullptr;
  jfieldID warnings = nullptr;
  jfieldID directories = nullptr;
  jfieldID parsingErrors = nullptr;
};

// `scheduleType` holds the id of the Java field "type"; the plain name is taken by the class
// reference.
struct ScheduleInfoClass {
  jclass type = nullptr;
  jmethodID init = nullptr;
  jfieldID scheduleType = nullptr;
  jfieldID param = nullptr;
  jfieldID hour = nullptr;
  jfieldID minute = nullptr;
  jfieldID scheduleId = nullptr;
};

CrawlerStatsClass g_statsClass;
ScheduleInfoClass g_scheduleClass;

}  // namespace

void CacheCrawlerRecordClasses(JNIEnv* env) {
  constexpr char kStats[] = "com.toveld.server.CrawlerStats";
  CrawlerStatsClass& s = g_statsClass;
  s.type = FindGlobalClassOrAbort(env, "com/toveld/server/CrawlerStats",
                                  "Can't find com.toveld.server.CrawlerStats. Aborted.");
  s.init = MethodOrAbort(env, s.type, kStats, "<init>", "()V");
  s.startTime = FieldOrAbort(env, s.type, kStats, "startTime", "Ljava/util/Date;");
  s.endTime = FieldOrAbort(env, s.type, kStats, "endTime", "Ljava/util/Date;");
  // The Java names of the counters start with "numberOf", which the members here leave out. The
  // strings have to match the Java class exactly, as a misspelt one ends the process at
  // registration.
  s.newDocuments = FieldOrAbort(env, s.type, kStats, "numberOfNewDocuments", "I");
  s.unchangedDocuments = FieldOrAbort(env, s.type, kStats, "numberOfUnchangedDocuments", "I");
  s.changedDocuments = FieldOrAbort(env, s.type, kStats, "numberOfChangedDocuments", "I");
  s.deletedDocuments = FieldOrAbort(env, s.type, kStats, "numberOfDeletedDocuments", "I");
  s.processedFiles = FieldOrAbort(env, s.type, kStats, "numberOfProcessedFiles", "I");
  s.seenFiles = FieldOrAbort(env, s.type, kStats, "numberOfSeenFiles", "I");
  s.duplicateDocuments = FieldOrAbort(env, s.type, kStats, "numberOfDuplicateDocuments", "I");
  s.rejectedUrls = FieldOrAbort(env, s.type, kStats, "numberOfRejectedUrls", "I");
  s.errors = FieldOrAbort(env, s.type, kStats, "numberOfErrors", "I");
  s.warnings = FieldOrAbort(env, s.type, kStats, "numberOfWarnings", "I");
  s.directories = FieldOrAbort(env, s.type, kStats, "numberOfDirectories", "I");
  s.parsingErrors = FieldOrAbort(env, s.type, kStats, "numberOfParsingErrors", "I");

  constexpr char kSchedule[] = "com.toveld.server.ScheduleInfo";
  ScheduleInfoClass& c = g_scheduleClass;
  c.type = FindGlobalClassOrAbort(env, "com/toveld/server/ScheduleInfo",
                                  "Can't find com.toveld.server.ScheduleInfo. Aborted.");
  c.init = MethodOrAbort(env, c.type, kSchedule, "<init>", "()V");
  c.scheduleType = FieldOrAbort(env, c.type, kSchedule, "type", "I");
  c.param = FieldOrAbort(env, c.type, kSchedule, "param", "I");
  c.hour = FieldOrAbort(env, c.type, kSchedule, "hour", "I");
  c.minute = FieldOrAbort(env, c.type, kSchedule, "minute", "I");
  c.scheduleId = FieldOrAbort(env, c.type, kSchedule, "scheduleId", "I");
}

// `statistics` carries no length, so it must reach the highest index that `layout` names. The
// getCrawlerStats natives pass a zeroed array of kMaxCrawlStatistics entries, so an entry the
// crawler does not write reads as 0.
jobject NewJavaCrawlerStats(JNIEnv* env, const int32_t* statistics, const CrawlStatisticsLayout& layout) {
  const CrawlerStatsClass& s = g_statsClass;
  jobject stats = env->NewObject(s.type, s.init);
  if (stats == nullptr) return nullptr;
  // The times are read without a kNoEntry test, so a layout has to give both a real index. The ||
  // keeps the second date from being made with the exception of the first pending.
  if (!SetJavaDateField(env, stats, s.startTime, statistics[layout.startTime]) ||
      !SetJavaDateField(env, stats, s.endTime, statistics[layout.endTime])) {
    return nullptr;
  }
  // Pairs each Java field with its index in `statistics`, so that one loop can apply the same
  // kNoEntry test to all counters.
  const struct {
    jfieldID field;
    int8_t entry;
  } counters[] = {
      {s.newDocuments, layout.newDocuments},
      {s.unchangedDocuments, layout.unchangedDocuments},
      {s.changedDocuments, layout.changedDocuments},
      {s.deletedDocuments, layout.deletedDocuments},
      {s.processedFiles, layout.processedFiles},
      {s.seenFiles, layout.seenFiles},
      {s.duplicateDocuments, layout.duplicateDocuments},
      {s.rejectedUrls, layout.rejectedUrls},
      {s.errors, layout.errors},
      {s.warnings, layout.warnings},
      {s.directories, layout.directories},
      {s.parsingErrors, layout.parsingErrors},
  };
  for (const auto& counter : counters) {
    // With an entry of 3 and statistics[3] equal to 12, the field becomes 12. kNoEntry is a marker
    // and not an index, so it must be caught before the array is read.
    if (counter.entry != CrawlStatisticsLayout::kNoEntry) {
      env->SetIntField(stats, counter.field, statistics[counter.entry]);
    }
  }
  return stats;
}

jobjectArray NewJavaScheduleInfoArray(JNIEnv* env, const std::vector<CrawlSchedule>& schedules) {
  // Null without a pending exception means no schedules; null with one means that the VM failed.
  if (schedules.empty()) return nullptr;
  const ScheduleInfoClass& c = g_scheduleClass;
  // The callback fills the record for index i from the schedule at the same index, which keeps the
  // order. It returns true in every case because setting an int field cannot fail.
  return NewRecordArray(env, c.type, c.init, schedules.size(), [&](jobject record, size_t i) {
    const CrawlSchedule& schedule = schedules[i];
    env->SetIntField(record, c.scheduleType, schedule.type);
    env->SetIntField(record, c.param, schedule.param);
    env->SetIntField(record, c.hour, schedule.hour);
    env->SetIntField(record, c.minute, schedule.minute);
    env->SetIntField(record, c.scheduleId, schedule.scheduleId);
    return true;
  });
}

}  // namespace Toveld
