#include "platform/system/EventLog.h"

#include <syslog.h>

#include <mutex>

namespace Toveld {
namespace {

constinit std::mutex eventsMutex;
std::vector<std::string>* events = nullptr;  // never freed: events may come during exit

}  // namespace

void ReportInformationEvent(std::string_view source, std::string_view text) {
  const std::string ident(source);
  const std::string line(text);
  std::lock_guard lock(eventsMutex);
  // openlog keeps the ident pointer until closelog: both happen here.
  openlog(ident.c_str(), LOG_PID, LOG_DAEMON);
  syslog(LOG_INFO, "%s", line.c_str());
  closelog();
  if (events == nullptr) events = new std::vector<std::string>;
  events->push_back(line);
}

std::vector<std::string> ReportedEvents() {
  std::lock_guard lock(eventsMutex);
  return events != nullptr ? *events : std::vector<std::string>();
}

void ClearReportedEvents() {
  std::lock_guard lock(eventsMutex);
  if (events != nullptr) events->clear();
}

}  // namespace Toveld
