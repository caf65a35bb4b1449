// KeyViewContext: one worker's own KeyView context and UTF-8 converter, and
// the filtering of one file with them.
//
// FilterFile recognises the file's format, filters its text to a temporary
// file in the server's temporary folder (deleted again on every path),
// converts that UTF-8 text to the document's text and adds the file's
// summary information as attributes (AddMetadata). No document, with a
// message in the general log, when the format is not recognised ("Error:
// fpAutoRecFile returned %d in %s\n"), not supported ("Error: %s can't be
// filtered. The format isn't supported.\n") or the filter fails ("Error
// filtering %s.  Filter error, value returned is %d (%s)\n"); no document
// and no message when the context or the converter could not be made, no
// temporary file can be had, or the text is empty or unreadable. Text
// stops at the first invalid UTF-8 sequence.
//
// Thread-safety: a context is used by the one worker that made it.
#pragma once

#include <string>

#include "index/DocumentInterfaces.h"
#include "parsers/fennick/CharsetConverter.h"
#include "platform/filtering/KeyViewInterface.h"

namespace Toveld {

class KeyViewContext {
 public:
  // Makes a context of `kit` over the kit's `folder`; logs "Error
  // initializing filter!\n" or "Couldn't initialze converter for
  // UTF8->Unicode" when one part cannot be made. `kit` must outlive the
  // object.
  KeyViewContext(const KeyViewInterface& kit, const std::string& folder) noexcept;
  // Releases the context.
  ~KeyViewContext();
  KeyViewContext(const KeyViewContext&) = delete;
  KeyViewContext& operator=(const KeyViewContext&) = delete;

  // The document of the file at the 8-bit `path`; null as the header says.
  IDocument* FilterFile(const std::string& path);

 private:
  // Adds each valid summary element of the file as an attribute; element 1
  // is the title ("__title"). When the kit has no summary, logs "Error
  // obtaining meta-data for information %s\n" and adds nothing.
  void AddMetadata(IDocument& document, const std::string& path);

  const KeyViewInterface& kit_;
  void* context_ = nullptr;
  CharsetConverter converter_;
};

}  // namespace Toveld
