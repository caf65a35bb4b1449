// The fault-injecting directory's simulated crash: what it keeps is what
// the syncs made durable, and nothing that was left unsynced.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "runtime/RAMDirectory.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/FaultyDirectory.h"

namespace Toveld {
namespace {

using namespace Testing;

using Files = std::map<std::string, std::string>;

// Reads every listed file back into a map from UTF-8 name to bytes, so one comparison checks both
// which names exist and what each holds. The tests call it on the inner directory, so they see
// what really reached it and not the view the wrapper gives.
Files Contents(Directory& dir) {
  Files files;
  for (const WString& name : SortedFileNames(dir)) {
    const Bytes bytes = ReadAllBytes(dir, name);
    files[ToUtf8String(name)] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

// Writes `text` to a new (or emptied) file, synced or not.
void Write(Directory& dir, const WString& name, const std::string& text, bool sync) {
  Ref<File> file = dir.OpenFile(name, false);
  // An empty text needs no write, since opening with false already leaves the file at zero length.
  if (!text.empty()) file->Write(text.data(), static_cast<uint32_t>(text.size()), 0);
  if (sync) file->Flush();
}

// Opening with true keeps the bytes already there, and writing at Length() puts the text after
// them: "old" and "+" give "old+". Nothing is flushed here, so the added bytes are lost in a crash
// unless the caller syncs the file afterwards.
void Append(Directory& dir, const WString& name, const std::string& text) {
  Ref<File> file = dir.OpenFile(name, true);
  file->Write(text.data(), static_cast<uint32_t>(text.size()), file->Length());
}

// Two separate syncs decide what survives: Flush on a file makes its bytes durable, and Sync on
// the directory makes its names durable, meaning creations, renames and deletions. Each case runs
// on its own pair of directories, starting with "kept" holding "old", and `after` is the whole
// content expected once the crash has happened.
TEST(FaultyDirectoryCrashTest, ACrashKeepsWhatTheSyncsMadeDurable) {
  struct Case {
    const char* what;
    std::function<void(FaultyDirectory&)> run;
    Files after;
  };
  const Case cases[] = {
      {"a synced file whose folder is not synced is gone",
       [](FaultyDirectory& d) { Write(d, u"new", "n", true); },
       {{"kept", "old"}}},
      {"a synced file in a synced folder stays",
       [](FaultyDirectory& d) {
         Write(d, u"new", "n", true);
         d.Sync();
       },
       {{"kept", "old"}, {"new", "n"}}},
      {"a name synced over bytes never synced is an empty file",
       [](FaultyDirectory& d) {
         // The folder sync keeps the name, but the byte was never flushed, so the file comes back
         // with length zero.
         Write(d, u"new", "n", false);
         d.Sync();
       },
       {{"kept", "old"}, {"new", ""}}},
      {"bytes written since the file's sync are lost",
       [](FaultyDirectory& d) {
         Append(d, u"kept", "+");
         d.Sync();
       },
       {{"kept", "old"}}},
      {"a file emptied in place keeps its bytes until it is synced",
       [](FaultyDirectory& d) { Write(d, u"kept", "x", false); },
       {{"kept", "old"}}},
      {"a file rewritten in place and synced needs no folder sync",
       [](FaultyDirectory& d) { Write(d, u"kept", "x", true); },
       {{"kept", "x"}}},
      {"an unsynced rename goes back",
       [](FaultyDirectory& d) { d.RenameFile(u"kept", u"moved"); },
       {{"kept", "old"}}},
      {"a synced rename stays, with the file's synced bytes",
       [](FaultyDirectory& d) {
         Append(d, u"kept", "+");
         // This flush goes through another handle than the one Append wrote with, yet it must
         // cover the "+": unsynced bytes belong to the file, not to the handle. The "-" added next
         // has no flush after it and is lost, which leaves "old+" under the new name.
         d.OpenFile(u"kept", true)->Flush();
         Append(d, u"kept", "-");
         d.RenameFile(u"kept", u"moved");
         d.Sync();
       },
       {{"moved", "old+"}}},
      {"a file synced after its rename was synced keeps the bytes",
       [](FaultyDirectory& d) {
         // The handle is opened as "new" and must follow the file through the replacement. The
         // folder sync makes "kept" name this file while its byte is still unsynced, and the later
         // flush then makes "n" durable under the name "kept".
         Ref<File> file = d.OpenFile(u"new", false);
         file->Write("n", 1, 0);
         d.ReplaceFile(u"new", u"kept");
         d.Sync();
         file->Flush();
       },
       {{"kept", "n"}}},
      {"an unsynced deletion is undone",
       [](FaultyDirectory& d) { d.DeleteFile(u"kept"); },
       {{"kept", "old"}}},
      {"a synced deletion stays",
       [](FaultyDirectory& d) {
         d.DeleteFile(u"kept");
         d.Sync();
       },
       {}},
      {"nothing reaches the disk from the crash point on",
       [](FaultyDirectory& d) {
         // File flushes and folder syncs count on the same clock. The flush inside Write is sync 1
         // and takes effect, the folder sync is number 2 and does not, so the name "new" is lost.
         // The flush of "kept" after it is lost as well.
         d.Clock().CrashBeforeSync(2);
         Write(d, u"new", "n", true);
         d.Sync();
         Write(d, u"kept", "x", true);
       },
       {{"kept", "old"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
    // Written straight to the inner directory before the wrapper exists, so "old" counts as
    // durable from the start.
    WriteAllBytes(*inner, u"kept", {'o', 'l', 'd'});
    Ref<FaultyDirectory> dir = MakeRef<FaultyDirectory>(inner);
    dir->LoseUnsyncedWrites();
    c.run(*dir);
    dir->SimulateCrash();
    EXPECT_EQ(Contents(*inner), c.after);
    // The directory goes on from what the crash left.
    Write(*dir, u"later", "l", true);
    // After the case that sets a crash point, this works only if SimulateCrash also cleared that
    // point.
    dir->Sync();
    dir->SimulateCrash();
    Files later = c.after;
    later["later"] = "l";
    EXPECT_EQ(Contents(*inner), later);
  }
}

// Directories sharing a clock crash at one moment.
TEST(FaultyDirectoryCrashTest, DirectoriesSharingAClockCrashTogether) {
  auto clock = std::make_shared<CrashClock>();
  Ref<RAMDirectory> first = MakeRef<RAMDirectory>();
  Ref<RAMDirectory> second = MakeRef<RAMDirectory>();
  Ref<FaultyDirectory> a = MakeRef<FaultyDirectory>(first);
  Ref<FaultyDirectory> b = MakeRef<FaultyDirectory>(second);
  // Handing both directories the same clock makes their syncs one sequence, so a crash point
  // reached in one stops the other too.
  a->LoseUnsyncedWrites(clock);
  b->LoseUnsyncedWrites(clock);
  // The second sync, in the second directory, never happens.
  clock->CrashBeforeSync(2);
  Write(*a, u"a", "a", false);
  a->Sync();
  Write(*b, u"b", "b", false);
  b->Sync();
  EXPECT_TRUE(clock->Crashed());
  // The sync that hit the crash point is counted although it had no effect.
  EXPECT_EQ(clock->Syncs(), 2);
  a->SimulateCrash();
  b->SimulateCrash();
  // Sync 1 kept the name "a" without its unflushed byte. The name "b" depended on sync 2, so the
  // second directory stays empty.
  EXPECT_EQ(Contents(*first), (Files{{"a", ""}}));
  EXPECT_EQ(Contents(*second), Files{});
  EXPECT_FALSE(clock->Crashed());
  EXPECT_EQ(clock->Syncs(), 0);
}

}  // namespace
}  // namespace Toveld
