// RunAs: the account under which COM starts the local server (its DCOM
// identity): the AppID's "RunAs" value, and the account's password kept as
// the security authority's private data "SCM:{AppID}", where COM takes it,
// protected with the installation's key (DataProtectionKeyPath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Toveld {

// The longest password the private data keeps, in UTF-16 units.
inline constexpr size_t kMaxRunAsPassword = 255;

// Writes "RunAs" = `account` under the AppID (braced unless it begins with
// '{'), then SetRunAsPassword. 0 or the first Win32 error.
int32_t SetRunAs(const std::string& appId, const std::string& account, const std::string& password);

// Stores `password` (UTF-8) as "SCM:" + `appId`, then grants the account
// "SeServiceLogonRight". 0, or ERROR_INVALID_PARAMETER for a password of
// more than kMaxRunAsPassword units (nothing stored), or the first Win32
// error.
int32_t SetRunAsPassword(const std::string& appId, const std::string& account, const std::string& password);

// The private data key of the password for `appId` (braced unless it
// begins with '{'): "SCM:{AppID}".
std::string RunAsPasswordKey(const std::string& appId);

// Removes the password that SetRunAs stored for `appId`, for an
// unregistration: no secret outlives the registration it was given for. 0,
// also when none is stored, or ERROR_ACCESS_DENIED when it stays.
int32_t DeleteRunAsPassword(const std::string& appId);

}  // namespace Toveld
