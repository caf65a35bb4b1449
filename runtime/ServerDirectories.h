// ServerDirectories: the folders in which the server finds its configuration,
// collections, crawlers, parsers, filters, data files, logs and temporary
// files, decided once per process from where the program file lies.
//
// Two layouts. Installed: when the program folder's parent holds
// "conf/parsers.xml", every folder is a sub-folder of that parent (conf,
// crawlers, parsers, collections, bin, logs, filters, temp) and the parent is
// the base. Flat: otherwise the program folder is conf, collections, bin,
// logs and base, and crawlers, parsers, filters and temp are its
// sub-folders. Every folder ends with '/'. Nothing is created or checked
// here beyond the one test for "conf/parsers.xml".
//
// Process-wide: created by the first `Instance` (from any thread) and never
// destroyed, so that it outlives everything that reads it (ProcessWide.h).
// Once made it is only read, from any thread.
#pragma once

#include <string>
#include <string_view>

#include "runtime/Text.h"

namespace Toveld {

class ServerDirectories {
 public:
  // The layout of the running program (its path from /proc/self/exe).
  ServerDirectories();
  // The layout of a program file at `programPath` (8-bit, UTF-8).
  explicit ServerDirectories(std::string_view programPath);

  static ServerDirectories& Instance();

  WString GetConfDir() const { return conf; }
  WString GetCrawlersDir() const { return crawlers; }
  WString GetParsersDir() const { return parsers; }
  WString GetCollectionsDir() const { return collections; }
  WString GetBinDir() const { return bin; }
  WString GetLogsDir() const { return logs; }
  WString GetFiltersDir() const { return filters; }
  // Zero-terminated; valid while this object lives (and is not reset).
  const WChar* GetTempDir() const { return temp.c_str(); }
  const WChar* GetBaseDir() const { return base.c_str(); }

  // Decides the layout again for a program file at `programPath`. For tests
  // that point the process's folders (and so the general log) at a
  // temporary tree; invalidates the pointers of GetTempDir and GetBaseDir.
  void ResetForTesting(std::string_view programPath);

 private:
  void Decide(std::string_view programPath);

  WString conf;
  WString crawlers;
  WString parsers;
  WString collections;
  WString bin;
  WString logs;
  WString filters;
  WString temp;
  WString base;
};

}  // namespace Toveld
