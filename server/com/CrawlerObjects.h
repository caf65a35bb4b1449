// CrawlerObjects: the COM object for a core crawler, of the class its type
// number chooses: 0 WebCrawlerObject, 1 DirCrawlerObject, 2
// DatabaseCrawlerObject, any other JavaCrawlerObject. The object holds a
// counted reference to the crawler for its whole life.
//
// CreateCrawlerObject stores the new object's ICrawler face (which is also
// its own interface and IDispatch), with one reference, in `*out`:
// E_POINTER for a null `out`, E_OUTOFMEMORY when the object cannot be
// made; `*out` is null on failure.
//
// Thread-safety: any thread.
#pragma once

#include "platform/HResult.h"
#include "runtime/Ref.h"
#include "server/com/CrawlerFaces.h"

namespace Toveld {

class ICrawler;

HRESULT CreateCrawlerObject(const Ref<ICrawler>& crawler, ToveldLib::ICrawler** out);

}  // namespace Toveld
