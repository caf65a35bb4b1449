/*
 * Encrypts a secret into a self-contained blob and opens it again, with a key kept in a file. Both
 * directions fetch the key through ReadKey, but only the protecting one lets it make the file,
 * since a new key could not open an old blob. The size constants fix where each part of a blob
 * lies, so changing one makes stored blobs unreadable.
 */
#include "platform/system/DataProtection.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace Toveld {
namespace {

constexpr std::string_view kMagic = "TVDP";
constexpr char kVersion = 1;
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// 4 + 1 + 12 = 17 bytes. With the 16-byte tag a blob is 33 bytes longer than its secret, so 10
// bytes become 43.
constexpr size_t kHeaderSize = 4 + 1 + kNonceSize;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext NewContext() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// The whole file when it holds exactly a key.
std::optional<std::string> ReadKeyFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Room for one byte more than a key, so that a longer file shows itself by filling it and is
  // refused instead of being cut to 32 bytes.
  std::string key(kKeySize + 1, '\0');
  size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = read(fd, key.data() + got, key.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != kKeySize) return std::nullopt;
  key.resize(kKeySize);
  return key;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than it was given, so the loop goes on from where it stopped.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes the key file unless another process made it first; false when it
// cannot be made.
bool CreateKeyFile(const std::string& path) {
  std::string key(kKeySize, '\0');
  if (RAND_bytes(Bytes(key), static_cast<int>(key.size())) != 1) return false;
  // Beside the key file because link works only within one file system. mkstemp replaces the X's
  // in place, so this string then holds the real name.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // The mode is set and the bytes are flushed before the file gets its final name, so no reader
  // finds a partial key there.
  const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, key) && fsync(fd) == 0;
  close(fd);
  // link() never replaces: of two processes only one puts its key in place.
  const bool linked = written && (link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
  // Needed in each outcome: after a successful link the data lives on under the key file's name.
  unlink(temporary.c_str());
  return linked;
}

}  // namespace

DataProtection::DataProtection(std::string keyPath) : keyPath_(std::move(keyPath)) {}

bool DataProtection::IsBlob(std::string_view bytes) {
  return bytes.size() > kMagic.size() && bytes.substr(0, kMagic.size()) == kMagic && bytes[kMagic.size()] == kVersion;
}

std::optional<std::string> DataProtection::ReadKey(bool create) const {
  std::optional<std::string> key = ReadKeyFile(keyPath_);
  if (key || !create) return key;
  if (access(keyPath_.c_str(), F_OK) == 0) return std::nullopt;  // there, but not a key
  if (!CreateKeyFile(keyPath_)) return std::nullopt;
  // Read back from the file, because another process may have linked its key first and both must
  // use that one.
  return ReadKeyFile(keyPath_);
}

std::optional<std::string> DataProtection::Protect(std::string_view secret) const {
  const std::optional<std::string> key = ReadKey(true);
  if (!key) return std::nullopt;
  std::string blob(kHeaderSize + secret.size() + kTagSize, '\0');
  blob.replace(0, kMagic.size(), kMagic);
  blob[kMagic.size()] = kVersion;
  unsigned char* nonce = Bytes(blob) + kMagic.size() + 1;
  // Each blob needs a fresh nonce: GCM loses its protection when a nonce is used twice under one
  // key. Protecting the same secret twice therefore gives different blobs.
  if (RAND_bytes(nonce, kNonceSize) != 1) return std::nullopt;
  CipherContext context = NewContext();
  int length = 0;
  // GCM does not pad, so the ciphertext is as long as the secret and the tag follows it directly.
  // The tag can be fetched only after the final step.
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(*key), nonce) != 1 ||
      EVP_EncryptUpdate(context.get(), Bytes(blob) + kHeaderSize, &length, Bytes(secret),
                        static_cast<int>(secret.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), Bytes(blob) + kHeaderSize + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          Bytes(blob) + kHeaderSize + secret.size()) != 1) {
    return std::nullopt;
  }
  return blob;
}

std::optional<std::string> DataProtection::Unprotect(std::string_view blob) const {
  // The size test keeps the subtraction below from wrapping: a 43-byte blob leaves 10 bytes of
  // ciphertext, and anything under 33 is refused.
  if (!IsBlob(blob) || blob.size() < kHeaderSize + kTagSize) return std::nullopt;
  const std::optional<std::string> key = ReadKey(false);
  if (!key) return std::nullopt;
  const size_t cipherSize = blob.size() - kHeaderSize - kTagSize;
  std::string secret(cipherSize, '\0');
  std::string tag(blob.substr(kHeaderSize + cipherSize));
  CipherContext context = NewContext();
  int length = 0;
  // The tag must be set before the final step, which compares it. Until that succeeds the
  // decrypted bytes are unverified, so a failure returns none of them.
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(*key), Bytes(blob) + kMagic.size() + 1) !=
          1 ||
      EVP_DecryptUpdate(context.get(), Bytes(secret), &length, Bytes(blob) + kHeaderSize,
                        static_cast<int>(cipherSize)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, Bytes(tag)) != 1 ||
      EVP_DecryptFinal_ex(context.get(), Bytes(secret) + length, &length) != 1) {
    return std::nullopt;
  }
  return secret;
}

}  // namespace Toveld
