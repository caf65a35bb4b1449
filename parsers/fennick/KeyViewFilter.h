// KeyViewFilter: the text and summary information of every format the
// KeyView filter kit reads, filtered on the kit's pool (KeyViewLibrary).
//
// A file parse queues the file and waits for a worker; the document, or
// why there is none, is as KeyViewContext says, and there is none while
// the kit is not set up. Its messages go to the general log. Buffers are
// never parsed (CanParseBuffer is false): the host passes them as
// temporary files.
//
// Thread-safety: one object per parse.
#pragma once

#include "parsers/ParserContract.h"

namespace Toveld {

class KeyViewFilter final : public InterfaceImpl<IDocumentParser2> {
 public:
  KeyViewFilter() = default;

  // Always null.
  IDocument* Parse(const char* data, int length, int charset, IParserControl* control) override;
  // Only `path` is used.
  IDocument* ParseFile(const WChar* path, int charset, IParserControl* control) override;
  bool CanParseBuffer() override { return false; }

 private:
  ~KeyViewFilter() override = default;
};

}  // namespace Toveld
