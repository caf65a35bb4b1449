// CrawlerFile: how a crawler replaces one of its files in the collection
// folder (".crawler", ".conf", ".stats"): the new content goes to a
// temporary beside it (the file's name and ".new"), which then replaces the
// file durably. A crash or a failure while writing leaves the old file as
// it was.
//
// Thread-safety: the caller keeps two writers of one file apart.
#pragma once

#include <functional>

#include "runtime/Directory.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

// Writes `name` in `folder` through `write`, which writes the whole content
// to the stream it is given (1024-byte buffer). The stream's errors and
// those of `write` pass to the caller (the temporary is deleted, `name`
// unchanged); a replacement that fails raises 14 naming the file.
void ReplaceCrawlerFile(Directory& folder, const WString& name, const std::function<void(OutputStream&)>& write);

}  // namespace Toveld
