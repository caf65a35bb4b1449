// The segment_dump program over a partition written by the index.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "index/format/SegmentsFile.h"
#include "runtime/FSDirectory.h"
#include "tests/support/PartitionFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/dump/SegmentDumpMain.h"

namespace Toveld {
namespace {

using namespace Testing;

// Runs the tool's main function inside the test process, with string streams in place of its
// output and error streams.
class SegmentDumpToolTest : public PartitionFixture {
 protected:
  SegmentDumpToolTest() { attributes.Define(u"__url", {.searchable = true}); }

  struct Run {
    int exit;
    std::string out;
    std::string err;
  };
  // The pointers in argv point into `args`, which is held by value and so outlives the call. The
  // program name takes the first place: one folder argument makes an argument count of 2.
  Run Dump(std::vector<std::string> args) {
    std::vector<const char*> argv{"segment_dump"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int exit = SegmentDumpMain(static_cast<int>(argv.size()), argv.data(), out, err);
    return {exit, out.str(), err.str()};
  }

  TempFolder folder;
};

// Removes one document after the flush, so that the dump has to show a segment that still counts
// 12 documents along with a separate deletion.
TEST_F(SegmentDumpToolTest, PrintsTheListAndWhatTheSegmentHolds) {
  {
    // The inner block drops the test's reference to the partition before the tool reads the
    // folder.
    Ref<PartitionManager> partition = OpenPartition(MakeFSDirectory(folder.WidePath(), false));
    AddTestDocuments(*partition, 0, 12);
    partition->Flush();
    EXPECT_EQ(partition->RemoveDocument(TestDocumentUrl(3)), 1);
  }
  const Run run = Dump({folder.path()});
  EXPECT_EQ(run.exit, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(run.out.starts_with("en0segments: format -5, counter ")) << run.out;
  const size_t at = run.out.find("\nsegment ");
  ASSERT_NE(at, std::string::npos) << run.out;
  // The marker is 9 characters long, counting its line break. If it is found at 100 and the name
  // is en1, the name starts at 109, the next line break is at 112, and 112 - 100 - 9 leaves 3
  // characters.
  const std::string name = run.out.substr(at + 9, run.out.find('\n', at + 1) - at - 9);
  // Each part is looked for on its own, so their order is not checked. The text of document 3 is
  // expected although that document was removed.
  for (const std::string& part : std::vector<std::string>{
           ", 1 segments\n  " + name + " documents 12 folder " + folder.path() + "/\n",
           "\nsegment " + name + "\nfiles\n  " + name + ".ddi ",
           "\n  " + name + ".del 12\n",
           // Ten postings of a term, then a count of the rest.
           "\ncommon df=12\n  0: 0/2\n  1: 0/2\n",
           "\n  9: 0/2\n  ... 2 more\nword0 df=1\n  0: 1/2\nword1 df=1\n",
           "\ndocuments 12 sentences yes",
           "\ndoc 3 sentences 2 title 0\n  attribute __url (0) = http://doc/3\n  text 2: common word3\n",
       }) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nnot in\n" << run.out;
  }
  // Pins the deletion summary as the very last line of the dump.
  EXPECT_TRUE(run.out.ends_with("\ndeleted 1 of 12: 3\n")) << run.out;
  // Naming the one segment dumps it alone, after the list.
  EXPECT_EQ(Dump({folder.path(), name}).out, run.out);
}

// Builds one folder per failure and checks the exit code, message and output of each: 2 for wrong
// usage, 1 for a folder that cannot be dumped.
TEST_F(SegmentDumpToolTest, ErrorsExitWithAMessage) {
  std::filesystem::create_directories(folder.Child("empty"));
  std::filesystem::create_directories(folder.Child("damaged"));
  // Creates the segments file and closes it without writing, so the tool finds a list of zero
  // length.
  MakeFSDirectory(WidenLatin1(folder.Child("damaged")), false)->CreateOutput(u"en0segments")->Close();
  std::filesystem::create_directories(folder.Child("lost"));
  const SegmentsFileEntry lost[] = {{u"en5", u"", 1}};
  // Writes a valid list naming a segment whose files are never made. The 5 comes back as the
  // counter and the entry's 1 as its document count in the expected output.
  WriteSegmentsFile(*MakeFSDirectory(WidenLatin1(folder.Child("lost")), false), u"en0segments", 5, lost);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string err;
    std::string out;
  };
  // The expected error is only a prefix, which leaves the text after an error number open, whereas
  // the expected output must match in full. The "damaged" case thus also shows that nothing is
  // printed when the list cannot be read.
  const Case cases[] = {
      {{}, 2, "usage: segment_dump INDEX_DIR [SEGMENT]\n", ""},
      {{folder.Child("missing")}, 1, "segment_dump: " + folder.Child("missing") + " is not a folder\n", ""},
      {{folder.Child("empty")}, 1, "segment_dump: " + folder.Child("empty") + " holds no segments file\n", ""},
      {{folder.Child("damaged")}, 1, "segment_dump: error 15: ", ""},
      // The list is printed; the segment it names has no files.
      {{folder.Child("lost")}, 1, "segment_dump: segment en5: error 12: ",
       "en0segments: format -5, counter 5, 1 segments\n  en5 documents 1\n\nsegment en5\nfiles\n"},
  };
  for (const Case& c : cases) {
    // The first case has no arguments, so args[0] may be used only after the check.
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
    const Run run = Dump(c.args);
    EXPECT_EQ(run.exit, c.exit);
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

}  // namespace
}  // namespace Toveld
