// Threads adding attributes, interning values, writing new values before
// a segments list and saving the settings at once, as index jobs, crawls
// and clients do: no deadlock between the settings lock, the settings
// file's writer lock and the registry's locks, and a file that reads back
// as the tables in memory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "collections/settings/CollectionSettingsFile.h"
#include "tests/support/SettingsTestCollection.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::SettingsTestCollection;

// Runs eight threads for twelve rounds each against one registry whose collection saves to a real
// file, then opens the folder again and compares what was read with the last tables in memory.
// Each thread moves through adding, interning, interning id lists and saving, and it does some
// lookups in every round. The comparison holds because all threads are joined before the final
// save and the copy of the tables. There is no check for a deadlock as such: one would show as a
// test that does not end.
TEST(AttributeRegistryStress, AddsInternsAndSavesFromEightThreads) {
  TempFolder folder;
  constexpr int kThreads = 8;
  constexpr int kRounds = 12;
  // Declared outside the block so that it outlives the first collection, which is gone before the
  // folder is read again.
  AttributeRegistry::Tables written;
  {
    SettingsTestCollection collection(folder.WidePath());
    collection.index->OpenPartitions({collection.path});
    collection.file.Save();
    AttributeRegistry& registry = collection.registry;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const std::string thread = std::to_string(t);
        for (int i = 0; i < kRounds; ++i) {
          // The thread number is part of the name, so no two threads work on the same attribute;
          // thread 0 uses a0_0 to a0_3.
          const WString name = WidenLatin1("a" + thread + "_" + std::to_string(i % 4));
          // Adding t shifts the threads against each other: thread 0 is in case 0 at rounds 0, 4
          // and 8, thread 1 at rounds 3, 7 and 11, so different operations meet.
          switch ((t + i) % 4) {
            case 0:
              registry.AddAttributeExclusive(name, u"", true, i % 2 == 0, false, i % 3, false, kUserOwner);
              break;
            case 1:
              // The number i * 8 + t differs for every round and thread (0 to 95), so the release
              // drops the last use and frees the entry for another thread to take.
              registry.ReleaseValue(registry.InternValue(WidenLatin1("v" + std::to_string(i * kThreads + t))),
                                    i % 3 == 0);
              registry.InternValue(WidenLatin1("kept" + std::to_string(i * kThreads + t)));
              registry.MakeValuesDurable();
              break;
            case 2: {
              const int32_t a = registry.InternNumberedValue(1 + t % 3, WidenLatin1("x" + std::to_string(i)));
              // Threads 0, 3 and 6 all use dimension 1 and so race to intern this same text, which
              // must end as one entry.
              const int32_t b = registry.InternNumberedValue(1 + t % 3, u"shared");
              const int32_t values[] = {a, b};
              registry.GetIdList(registry.InternIdList(1 + t % 3, values, 2));
              registry.MakeValuesDurable();
              break;
            }
            default:
              collection.SaveSettings();
              registry.RemoveAttribute(name, kUserOwner);
              break;
          }
          Ref<AttributeDefinition> definition;
          EXPECT_TRUE(!registry.FindAttribute(name, definition) || definition->name == name);
          std::map<WString, uint16_t> sorted;
          registry.ListSorted(sorted);
          registry.GetValueRank(i);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // Values interned or released without a save may still be in memory alone, so one more save is
    // needed before the copy can match the file.
    collection.file.Save();
    written = registry.CopyTables();
  }
  SettingsTestCollection reread(folder.WidePath());
  ASSERT_TRUE(reread.Load());
  const AttributeRegistry::Tables read = reread.registry.CopyTables();
  // The sizes must agree before the loop indexes both tables by the same position.
  ASSERT_EQ(read.definitions.size(), written.definitions.size());
  for (size_t i = 0; i < read.definitions.size(); ++i) {
    EXPECT_EQ(read.definitions[i]->name, written.definitions[i]->name);
    EXPECT_EQ(read.definitions[i]->owners, written.definitions[i]->owners);
  }
  EXPECT_EQ(read.dimensions.values.size(), written.dimensions.values.size());
  EXPECT_EQ(read.dimensions.idLists.size(), written.dimensions.idLists.size());
  ASSERT_EQ(read.values.size(), written.values.size());
  for (size_t i = 0; i < read.values.size(); ++i) {
    EXPECT_EQ(read.values[i].uses, written.values[i].uses);
    EXPECT_EQ(read.values[i].rank, written.values[i].rank);
  }
}

}  // namespace
}  // namespace Toveld
