// StoredSecret: how a crawler keeps a password in its settings file: as
// the Base64 text of a data-protection blob (platform/system/DataProtection.h)
// under the installation's key, "DataProtection.key" in the server's base
// folder. An empty password is stored as an empty text.
//
// A stored text that is not the Base64 of a blob is a plain password
// written by an older version and is read as it stands; the next save
// protects it. A blob that does not open (the key file was lost or
// replaced) reads as an empty password and one level-1 log line naming its
// owner, never the value. No error text carries a password.
//
// Thread-safety: any thread.
#pragma once

#include <string>

#include "runtime/Text.h"

namespace Toveld {

// The path of the installation's key file.
std::string DataProtectionKeyPath();

// The stored text of `secret`. Raises 73 (owner, key path) when the key
// cannot be read or made, 74 (owner) when the cipher fails.
WString ProtectStoredSecret(const WString& secret, const WString& owner);

// The password of the stored text `stored` (see the header).
WString ReadStoredSecret(const WString& stored, const WString& owner);

// The same for files that keep the blob as bytes: the blob of `secret`
// (empty for an empty secret), raising as ProtectStoredSecret; and the
// password of such bytes, where bytes that are not a blob that opens read
// as an empty password with the log line above.
std::string ProtectSecretBytes(const WString& secret, const WString& owner);
WString ReadSecretBytes(const std::string& bytes, const WString& owner);

}  // namespace Toveld
