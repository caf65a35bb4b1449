// segment_dump INDEX_DIR [SEGMENT]: prints a partition's segments list and
// what its segments hold (tools/dump/SegmentDumpMain.h). A development
// program: it reads the message catalogue beside itself when it is there,
// so that errors come with their text.
#include <iostream>

#include "runtime/ErrorMessagesFile.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerDirectories.h"
#include "tools/dump/SegmentDumpMain.h"

int main(int argc, char** argv) {
  Toveld::Ref<Toveld::Directory> bin = Toveld::MakeFSDirectory(Toveld::ServerDirectories().GetBinDir(), false);
  if (bin->FileExists(u"ErrorMsgs.dat")) Toveld::LoadErrorMessages(*bin);
  return Toveld::SegmentDumpMain(argc, argv, std::cout, std::cerr);
}
