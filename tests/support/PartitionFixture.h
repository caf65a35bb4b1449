// PartitionFixture: a test fixture for partitions: the language processors
// (from the build's bin folder), an attribute manager and index settings
// that use it and the test's system services (a clock standing still at
// TestSystem::kStartTime until the test sets it), and a partition opener.
// Header only: it needs the test program's TOVELD_BIN_DIR.
#pragma once

#include <gtest/gtest.h>

#include "index/IndexSettings.h"
#include "index/partition/PartitionManager.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestPartition.h"
#include "tests/support/TestSystem.h"

namespace Toveld::Testing {

class PartitionFixture : public testing::Test {
 protected:
  PartitionFixture() {
    settings.AttributeManager = &attributes;
    settings.System = &system;
  }

  // A partition over `directory` with the prefix "en".
  Ref<PartitionManager> OpenPartition(const Ref<Directory>& directory, int32_t id = 0, bool rollBack = false) {
    return MakeRef<PartitionManager>(directory, u"en", &settings, id, rollBack);
  }

  // First, so that it outlives every index the test makes.
  TestSystem system;
  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  TestAttributeManager attributes;
  IndexSettings settings;
};

}  // namespace Toveld::Testing
