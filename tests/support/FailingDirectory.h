// FailingDirectory: a RAMDirectory that refuses to create files whose name
// ends with a chosen suffix, as a full disk or a failing device would, for
// tests of what a writer leaves behind when it fails part-way.
//
//   auto dir = MakeRef<FailingDirectory>();
//   dir->FailCreating(u".dmm");   // the next creation of any "*.dmm" raises
//
// Creating such a file raises ServerRuntimeError 14 ("injected failure");
// reading, deleting and every other operation work as in RAMDirectory.
// Thread-safe as RAMDirectory; set the suffix before sharing it.
#pragma once

#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {

class FailingDirectory final : public RAMDirectory {
 public:
  // An empty suffix fails nothing.
  void FailCreating(WString suffix) { suffix_ = std::move(suffix); }

  Ref<File> OpenFile(const WString& name, bool forReading) override {
    if (!forReading && !suffix_.empty() && name.ends_with(suffix_))
      throw ServerRuntimeError::WithText(14, u"injected failure");
    return RAMDirectory::OpenFile(name, forReading);
  }

 private:
  WString suffix_;
};

}  // namespace Toveld::Testing
