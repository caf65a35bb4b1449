#include "parsers/fennick/KeyViewThreadInfo.h"

#include <utility>

#include "parsers/fennick/KeyViewContext.h"

namespace Toveld {

KeyViewThreadInfo::~KeyViewThreadInfo() {
  if (result_) result_->Release();
}

void KeyViewThreadInfo::Run(KeyViewContext& context) noexcept {
  try {
    result_ = context.FilterFile(path_);
  } catch (...) {
    // A failure of the kit or of memory gives the requester no document.
  }
  done_.Set();
}

IDocument* KeyViewThreadInfo::Wait() {
  done_.Wait();
  return std::exchange(result_, nullptr);
}

}  // namespace Toveld
