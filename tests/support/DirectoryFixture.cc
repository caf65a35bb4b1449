/*
 * Makes the directory each parameterised test runs on, in memory or on the temporary folder, and
 * moves whole files in and out of any Directory for comparison.
 */
#include "tests/support/DirectoryFixture.h"

#include <algorithm>

#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"

namespace Toveld {

std::string DirectoryKindName(const testing::TestParamInfo<DirectoryKind>& info) {
  return info.param == DirectoryKind::RAM ? "RAM" : "FS";
}

void DirectoryFixture::SetUp() {
  if (GetParam() == DirectoryKind::RAM) {
    dir = MakeRef<RAMDirectory>();
  } else {
    dir = MakeFSDirectory(folder.WidePath(), false);
  }
}

Bytes ReadAllBytes(Directory& dir, const WString& name) {
  Ref<File> file = dir.OpenFile(name, true);
  Bytes bytes(static_cast<size_t>(file->Length()));
  // An empty file needs no read. The single read takes a 32-bit length, so the file must be
  // smaller than 4 GiB.
  if (!bytes.empty()) file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  return bytes;
}

void WriteAllBytes(Directory& dir, const WString& name, const Bytes& bytes) {
  Ref<OutputStream> out = dir.CreateOutput(name);
  out->WriteBytes(bytes.data(), bytes.size());
  out->Close();
}

std::vector<WString> SortedFileNames(Directory& dir) {
  std::vector<WString> names;
  dir.List(names);
  std::sort(names.begin(), names.end());
  return names;
}

bool HasFilesOf(Directory& dir, const WString& segment) {
  const std::vector<WString> names = SortedFileNames(dir);
  // The dot ends the segment name: "en3" matches "en3.frq" but not "en30.frq".
  return std::any_of(names.begin(), names.end(), [&](const WString& n) { return n.starts_with(segment + u"."); });
}

}  // namespace Toveld
