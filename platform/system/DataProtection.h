// DataProtection: protecting small secrets (passwords) that the server
// stores in its files, with a key that belongs to this installation.
//
// A blob is "TVDP", a version byte (1), a 12-byte random nonce, the
// AES-256-GCM ciphertext of the secret and its 16-byte tag. The key is 32
// random bytes in the key file, made on first use with mode 0600; it is
// never built in. When two processes make the key file at once, one wins
// and the other reads the winner's key: the new key is written to a
// temporary beside the file and linked into place, so the key file, once
// it exists, is always whole.
//
// Thread-safety: any thread; the key file is read at every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Toveld {

class DataProtection {
 public:
  // Protects with the key in the file at `keyPath`.
  explicit DataProtection(std::string keyPath);

  // The blob of `secret`, making the key file when it is missing. None when
  // the key file cannot be read or made (or holds no whole key) or the
  // cipher fails.
  std::optional<std::string> Protect(std::string_view secret) const;

  // The secret of `blob`. None when the key cannot be read, or the blob was
  // made under another key, or altered, or is cut short. Never makes the
  // key file.
  std::optional<std::string> Unprotect(std::string_view blob) const;

  // Whether the key can be read, making the key file when it is missing.
  bool HasKey() const { return ReadKey(true).has_value(); }

  // Whether `bytes` begin as a blob does (the magic and the version).
  static bool IsBlob(std::string_view bytes);

  const std::string& KeyPath() const { return keyPath_; }

 private:
  // The key; with `create`, made first when the file is missing.
  std::optional<std::string> ReadKey(bool create) const;

  std::string keyPath_;
};

}  // namespace Toveld
