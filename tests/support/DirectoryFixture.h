// DirectoryFixture: runs one test over a `RAMDirectory` and over an
// `FSDirectory` on a fresh temporary folder, and small helpers to put bytes
// into a directory and read them back.
//
//   class MyTest : public DirectoryFixture {};
//   TEST_P(MyTest, Something) { dir->CreateOutput(u"x") ... }
//   INSTANTIATE_TEST_SUITE_P(, MyTest, AllDirectoryKinds(), DirectoryKindName);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Directory.h"
#include "tests/support/TempFolder.h"

namespace Toveld {

enum class DirectoryKind { RAM, FS };

inline auto AllDirectoryKinds() { return testing::Values(DirectoryKind::RAM, DirectoryKind::FS); }
std::string DirectoryKindName(const testing::TestParamInfo<DirectoryKind>& info);

class DirectoryFixture : public testing::TestWithParam<DirectoryKind> {
 protected:
  void SetUp() override;
  void TearDown() override { dir = nullptr; }

  TempFolder folder;
  Ref<Directory> dir;
};

using Bytes = std::vector<uint8_t>;

// Every byte of the file, read through File::Read.
Bytes ReadAllBytes(Directory& dir, const WString& name);
// Creates the file with exactly these bytes.
void WriteAllBytes(Directory& dir, const WString& name, const Bytes& bytes);
// The names of every file in the directory, sorted.
std::vector<WString> SortedFileNames(Directory& dir);
// True when any file of the segment `segment` ("en3.frq", ...) is there.
bool HasFilesOf(Directory& dir, const WString& segment);

}  // namespace Toveld
