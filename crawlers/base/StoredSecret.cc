/*
 * Turns crawler passwords into encrypted blobs and back, for settings that keep them as text and
 * for files that keep raw bytes. Writing goes from UTF-16 units to bytes, through DataProtection
 * and, for the text form, on to Base64; reading takes the same steps backwards. The text functions
 * call the byte functions, so both forms share one key file and the same errors. No state is held
 * here: a call that encrypts or decrypts builds its own DataProtection from the key path.
 */
#include "crawlers/base/StoredSecret.h"

#include <openssl/evp.h>

#include <optional>
#include <string_view>

#include "platform/system/DataProtection.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

std::string Base64(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock writes: 5 bytes need 9, and the resize to the returned 8 drops the NUL.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// The bytes of a strict Base64 text (padded, no blanks); none for any
// other text.
std::optional<std::string> FromBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      // Padding may stand only in the last two places; the test below refuses a letter after it,
      // so "ab=c" gives none.
      if (i + 2 < text.size()) return std::nullopt;
      ++padding;
    } else if (padding > 0 || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '+' || c == '/')) {
      return std::nullopt;
    }
  }
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes: "QQ==" returns 3, and taking off 2 leaves the
  // single byte "A".
  bytes.resize(static_cast<size_t>(length) - padding);
  return bytes;
}

// A password's UTF-16 units as little-endian bytes, and back.
std::string UnitsToBytes(const WString& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const WChar unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

WString BytesToUnits(const std::string& bytes) {
  WString text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The uint8_t casts keep a byte of 0x80 or more from sign-extending over the other half: AC 20
    // gives 0x20AC.
    text.push_back(static_cast<WChar>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return text;
}

}  // namespace

std::string DataProtectionKeyPath() {
  return ToUtf8String(WString(ServerDirectories::Instance().GetBaseDir())) + "DataProtection.key";
}

std::string ProtectSecretBytes(const WString& secret, const WString& owner) {
  if (secret.empty()) return std::string();
  const DataProtection protection(DataProtectionKeyPath());
  if (!protection.HasKey()) throw ServerRuntimeError(kErrorDataProtectionKey, owner, protection.KeyPath().c_str());
  const std::optional<std::string> blob = protection.Protect(UnitsToBytes(secret));
  if (!blob) throw ServerRuntimeError(kErrorDataProtectionFailed, owner);
  return *blob;
}

WString ReadSecretBytes(const std::string& bytes, const WString& owner) {
  if (bytes.empty()) return WString();
  const std::optional<std::string> secret = DataProtection::IsBlob(bytes)
                                                ? DataProtection(DataProtectionKeyPath()).Unprotect(bytes)
                                                : std::nullopt;
  if (!secret) {
    OutputToLog(1, "The stored password of %ls cannot be read: it was protected with another key", owner);
    return WString();
  }
  return BytesToUnits(*secret);
}

WString ProtectStoredSecret(const WString& secret, const WString& owner) {
  if (secret.empty()) return WString();
  return UTF8ToWide(Base64(ProtectSecretBytes(secret, owner)));
}

WString ReadStoredSecret(const WString& stored, const WString& owner) {
  const std::optional<std::string> blob = FromBase64(ToUtf8String(stored));
  // A plain password such as "abcd" is valid Base64 too, so decoding alone does not settle it; the
  // blob test decides.
  if (!blob || !DataProtection::IsBlob(*blob)) return stored;
  return ReadSecretBytes(*blob, owner);
}

}  // namespace Toveld
