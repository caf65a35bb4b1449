// ToveldLibParts: the pieces from which ToveldLib.cc assembles the library,
// one file of data each.
#pragma once

#include <vector>

#include "server/typelib/TypeLibrary.h"

namespace Toveld::toveld_lib {

// Enums and Records return vectors by value, but the elements are plain pointers: copying or
// dropping the vector neither copies nor frees a description.
std::vector<const TypeLibEnum*> Enums();
std::vector<const TypeLibRecord*> Records();

// Other descriptions keep the address of a face (TypeLibInterface::base,
// TypeLibClassInterface::face), so each function must return an object that outlives them, not a
// temporary.
const TypeLibInterface& IQueryFace();
const TypeLibInterface& ISearchResultsFace();
const TypeLibInterface& ISearchFilterFace();
const TypeLibInterface& ICrawlerFace();
const TypeLibInterface& IDirCrawlerFace();
const TypeLibInterface& IWebCrawlerFace();
const TypeLibInterface& IDatabaseCrawlerFace();
const TypeLibInterface& IJavaCrawlerFace();
const TypeLibInterface& IDocumentBaseFace();
const TypeLibInterface& IDocumentFace();
const TypeLibInterface& IDocument2Face();
const TypeLibInterface& IDocParserFace();
const TypeLibInterface& ICollectionFace();
const TypeLibInterface& ICollectionManagerFace();
const TypeLibInterface& IServerFace();

}  // namespace Toveld::toveld_lib
