// Checks that the named error codes select the texts of the generated
// message catalogue that their names describe.
#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "runtime/ErrorMessagesFile.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Pins four named codes to fixed places at compile time, then loads the generated catalogue and
// compares the texts of nine codes with literal copies. A code inserted or dropped in the middle
// shifts the later texts, and the comparison shows which name no longer fits.
TEST(ErrorCodesTest, NamesAgreeWithTheGeneratedCatalogue) {
  static_assert(kErrorCollectionExists == 0);
  static_assert(kErrorCorruptFile == 15);
  static_assert(kErrorTooManyQueryOperands == 93);
  // kErrorCodeCount is one past the highest code, so a code appended after this one stops the
  // build here until the line is updated.
  static_assert(kErrorBadRootUrl == kErrorCodeCount - 1);

  ScopedServerTree server;
  // Templates stay until cleared, so leftovers of another test could otherwise satisfy the lookups
  // below.
  ClearErrorTemplatesForTesting();
  Ref<Directory> bin = MakeFSDirectory(UTF8ToWide(std::string(TOVELD_BIN_DIR)), false);
  LoadErrorMessages(*bin);
  struct Case {
    int code;
    WStringView text;
  };
  const Case cases[] = {
      {kErrorCollectionExists, u"A collection named %ls already exists"},
      {kErrorQuerySyntax, u"The query has a syntax error"},
      {kErrorFileNotFound, u"File not found: %ls"},
      {kErrorReadBytes, u"Error reading %u bytes at offset %I64u of the file %ls"},
      {kErrorCorruptFile, u"Read past the end of the file %ls"},
      {kErrorNotAFolder, u"The folder %ls does not exist or is not a folder"},
      {kErrorConnect, u"Cannot connect to %hs port %d"},
      {kErrorWriteFile, u"Cannot write the file %ls (system error %d)"},
      {kErrorTooManyDimensions, u"The collection has %d dimensions; a segment holds at most %d"},
  };
  for (const Case& c : cases) {
    // Templates are stored under the code plus 2: code 15 is found at 17.
    const WString* loaded = FindErrorTemplate(c.code + 2);
    ASSERT_NE(loaded, nullptr) << c.code;
    EXPECT_EQ(*loaded, c.text) << c.code;
  }
  // The catalogue holds exactly the named codes.
  EXPECT_NE(FindErrorTemplate(kErrorCodeCount - 1 + 2), nullptr);
  EXPECT_EQ(FindErrorTemplate(kErrorCodeCount + 2), nullptr);
  ClearErrorTemplatesForTesting();
}

}  // namespace
}  // namespace Toveld
