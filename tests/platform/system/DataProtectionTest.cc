// Protecting stored secrets with the installation's key file.
#include "platform/system/DataProtection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DataProtectionTest, ABlobOpensOnlyUnderItsKeyAndUnaltered) {
  TempFolder folder;
  const DataProtection protection(folder.Child("key"));
  // The right prefix and a plausible length are not enough: without a key file the answer is
  // empty.
  EXPECT_FALSE(protection.Unprotect("TVDP\x01" + std::string(40, 'x')).has_value());  // no key yet
  const std::optional<std::string> blob = protection.Protect("pa55word");
  ASSERT_TRUE(blob.has_value());
  EXPECT_TRUE(DataProtection::IsBlob(*blob));
  EXPECT_EQ(blob->find("pa55word"), std::string::npos);
  EXPECT_EQ(protection.Unprotect(*blob), "pa55word");
  // A fresh nonce each time.
  EXPECT_NE(protection.Protect("pa55word"), blob);

  // The first Protect made the key file: 32 bytes, readable and writable by its owner only.
  struct stat status {};
  ASSERT_EQ(stat(folder.Child("key").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_size, 32);

  std::string altered = *blob;
  // Flips a single bit past the prefix; the whole blob must then be refused, not opened to
  // slightly different text.
  altered[20] ^= 1;
  EXPECT_FALSE(protection.Unprotect(altered).has_value());
  EXPECT_FALSE(protection.Unprotect(blob->substr(0, blob->size() - 1)).has_value());
  EXPECT_FALSE(DataProtection::IsBlob("plain password"));

  // Another key file: the blob no longer opens.
  ASSERT_EQ(unlink(folder.Child("key").c_str()), 0);
  // This makes a new key file first, so the refusal below comes from a different key and not from
  // a missing one. It also shows that the object does not go on using the deleted key.
  ASSERT_TRUE(protection.Protect("other").has_value());
  EXPECT_FALSE(protection.Unprotect(*blob).has_value());
}

TEST(DataProtectionTest, AKeyFileThatHoldsNoWholeKeyIsNeverReplaced) {
  TempFolder folder;
  {
    // The temporary stream closes at the end of the statement, so the five bytes are on disk
    // before the key is looked for.
    std::ofstream(folder.Child("key"), std::ios::binary) << "short";
  }
  const DataProtection protection(folder.Child("key"));
  EXPECT_FALSE(protection.HasKey());
  EXPECT_FALSE(protection.Protect("secret").has_value());
  EXPECT_EQ(ReadAll(folder.Child("key")), "short");
}

// Both children wait for the "go" file, so that they reach the making of the key at nearly the
// same moment. Each leaves its blob in a file for the parent to open.
TEST(DataProtectionTest, TwoProcessesMakingTheKeyAtOnceEndWithOneKey) {
  TempFolder folder;
  const std::string go = folder.Child("go");
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      while (access(go.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
      const std::optional<std::string> blob = DataProtection(folder.Child("key")).Protect("child secret");
      if (!blob) _exit(1);
      // The temporary stream is closed here, before _exit, which would not write out data still
      // held in a stream. _exit also keeps the child from running on in its copy of the test
      // program.
      std::ofstream(folder.Child("blob" + std::to_string(i)), std::ios::binary) << *blob;
      _exit(0);
    }
  }
  std::ofstream(go) << "go";
  for (const pid_t child : children) {
    int status = 0;
    // Waiting for both children makes sure that their blob files are complete before they are
    // read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Both children used the key now in the file.
  const DataProtection protection(folder.Child("key"));
  // If each child had protected with a key of its own, at least one of the two blobs would not
  // open under the single key left in the file.
  EXPECT_EQ(protection.Unprotect(ReadAll(folder.Child("blob0"))), "child secret");
  EXPECT_EQ(protection.Unprotect(ReadAll(folder.Child("blob1"))), "child secret");
}

}  // namespace
}  // namespace Toveld
