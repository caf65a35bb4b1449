/*
 * Counts open descriptors by listing /proc/self/fd, and runs work under a lowered soft limit.
 * ForEachOpen does the listing for both counters, and WithDescriptorLimit starts from the plain
 * count.
 */
#include "tests/support/OpenDescriptors.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace Toveld::Testing {

namespace {

// Calls `seen` with the target of every open descriptor but the listing's
// own.
template <typename Seen>
void ForEachOpen(Seen seen) {
  DIR* fds = ::opendir("/proc/self/fd");
  // The listing needs a descriptor itself; when it cannot be opened, both counters answer 0.
  if (fds == nullptr) return;
  const int own = ::dirfd(fds);
  while (const dirent* entry = ::readdir(fds)) {
    // The test for a dot comes first because std::stoi throws on "." and "..".
    if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == own) continue;
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    seen(length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string());
  }
  ::closedir(fds);
}

}  // namespace

int OpenDescriptors() {
  int count = 0;
  ForEachOpen([&](const std::string&) { ++count; });
  return count;
}

int OpenDescriptorsUnder(const std::string& folder) {
  int count = 0;
  ForEachOpen([&](const std::string& target) {
    // A plain prefix test: the folder "/tmp/a" also counts "/tmp/ab/x".
    if (target.compare(0, folder.size(), folder) == 0) ++count;
  });
  return count;
}

int WithDescriptorLimit(int extra, const std::function<int()>& work) {
  rlimit saved{};
  // 98 tells that the limit could not be read or lowered and `work` did not run.
  if (::getrlimit(RLIMIT_NOFILE, &saved) != 0) return 98;
  rlimit lowered = saved;
  lowered.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + extra);
  if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return 98;
  int code = 99;
  // Nothing may leave this block by exception, or the lowered limit would stay.
  try {
    code = work();
  } catch (...) {
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
  return code;
}

}  // namespace Toveld::Testing
