// LsaPrivateData: the security authority's private data
// (LsaStorePrivateData), secrets kept under a key name for the programs
// that need them. Each key is a file of mode 0600 in the store's folder,
// named by the key, holding the DataProtection blob of the data as UTF-16LE
// units followed by a terminating 0 unit, so that no secret lies in the
// clear on disk; storing again replaces it durably.
//
// Thread-safety: any thread; the last store of a key wins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/DataProtection.h"

namespace Toveld {

inline constexpr int32_t ERROR_INVALID_PARAMETER = 87;

// 0; ERROR_INVALID_PARAMETER for a key that is empty, "." or "..", or holds
// '/' or a control character; ERROR_ACCESS_DENIED when the data cannot be
// protected (no key) or the file cannot be written (the old secret stays).
int32_t StorePrivateData(const std::string& folder, const std::string& key, std::u16string_view data,
                         const DataProtection& protection);

// Removes the secret kept under `key`. 0, also when there is none;
// ERROR_INVALID_PARAMETER for a key StorePrivateData refuses;
// ERROR_ACCESS_DENIED when the file stays.
int32_t DeletePrivateData(const std::string& folder, const std::string& key);

}  // namespace Toveld
