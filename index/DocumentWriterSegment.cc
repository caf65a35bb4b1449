// The segment half of the document writer (being built).
#include "index/DocumentWriter.h"

namespace Toveld {

void DocumentWriter::Write(Directory&, const WString&) { AddAttributeTerms(); }

}  // namespace Toveld
