#include "tests/support/ServerTree.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"

namespace Toveld {

ScopedServerTree::ScopedServerTree() {
  std::filesystem::create_directories(BinDir());
  ServerDirectories::Instance().ResetForTesting(BinDir() + "Toveld");
  ResetGeneralLogForTesting();
}

ScopedServerTree::~ScopedServerTree() {
  ResetGeneralLogForTesting();
  ServerDirectories::Instance().ResetForTesting(CurrentProgramPath());
}

std::string ScopedServerTree::GeneralLogText() const { return ReadWholeFile(GeneralLogPath()); }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace Toveld
