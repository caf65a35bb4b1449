/*
 * Finds accounts in the password database; granting a right is that same lookup with the uid
 * dropped.
 */
#include "platform/system/AccountRights.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace Toveld {

int32_t GetAccountSid(const std::string& account, uid_t& sid) {
  // A name cut short at an inner 0 would find another account.
  if (account.find('\0') != std::string::npos) return ERROR_NONE_MAPPED;
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no suggestion, and the buffer then starts at 4096 bytes.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwnam_r(account.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means that the entry did not fit. From 4096 bytes the buffer can double 8 times, to 1
    // MiB, before the lookup gives up.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr) return ERROR_NONE_MAPPED;
    sid = found->pw_uid;
    return 0;
  }
}

int32_t GrantLogonRight(const std::string& account, const std::string&) {
  uid_t sid = 0;
  return GetAccountSid(account, sid);
}

}  // namespace Toveld
