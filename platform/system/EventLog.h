// EventLog: information events of a service, the Linux form of the Windows
// event log (RegisterEventSource, ReportEvent, DeregisterEventSource).
//
// An event goes to syslog (facility daemon, priority info) under the source
// name, and is also kept in the process, in order, so that tests can read
// what a service reported.
//
// Thread-safety: any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Toveld {

void ReportInformationEvent(std::string_view source, std::string_view text);

// The texts of every event reported since the last clear.
std::vector<std::string> ReportedEvents();
void ClearReportedEvents();

}  // namespace Toveld
