// AccountRights: the local machine's accounts as the security authority
// (LSA) sees them, on Linux: an account is a user of the password database
// (getpwnam_r) and its security identifier is its uid.
//
// Rights such as "SeServiceLogonRight" have no Linux counterpart (any user
// may run a service that the service manager starts as that user):
// granting one succeeds for an existing account and changes nothing.
//
// Thread-safety: any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace Toveld {

// The account has no entry in the password database.
inline constexpr int32_t ERROR_NONE_MAPPED = 1332;

// 0 and the account's uid in `sid`, or ERROR_NONE_MAPPED.
int32_t GetAccountSid(const std::string& account, uid_t& sid);

// 0 for an existing account, or ERROR_NONE_MAPPED.
int32_t GrantLogonRight(const std::string& account, const std::string& right);

}  // namespace Toveld
