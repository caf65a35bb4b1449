// OpenedFolder: a folder held open by its descriptor, whose entries are
// listed, examined and opened by their names relative to it, never through
// a symbolic link: whatever becomes of the folder's path meanwhile (a
// parent renamed, or swapped for a link to elsewhere), what is read is
// what this folder holds, and no length of that path limits it.
//
// Names are wide strings as the rest of the runtime takes them: a byte of a
// name that is not UTF-8 is U+DC80 + the byte (DecodeSystemName), and turns
// back into that byte. Every operation answers 0, or the system's error
// number (SystemErrorText gives its text) with its outputs left as they
// were. A descriptor the system refuses for want of descriptors is asked
// for again once the index files' idle ones are closed (DescriptorCache).
//
// Thread-safety: any thread; two listings of one folder must not run at
// once (they share the descriptor's position).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/FileDescriptor.h"
#include "runtime/Text.h"

namespace Toveld {

class OpenedFolder {
 public:
  // The folder at `path`, whose links are followed (a root as configured).
  static int Open(WStringView path, std::unique_ptr<OpenedFolder>& folder);

  // Its sub-folder `name`: ENOTDIR when the entry is no folder, a link to
  // one included.
  int OpenFolder(WStringView name, std::unique_ptr<OpenedFolder>& folder) const;
  // Every entry's name, "." and ".." left out, in the order the system
  // lists them; the right to read the folder suffices.
  int List(std::vector<WString>& names) const;
  // The status of the entry `name`; a link's own.
  int Status(WStringView name, struct stat& status) const;
  // The entry `name` opened for reading, and the open file's status: ELOOP
  // when the entry is a link. Anything else (a pipe, a device) opens
  // without waiting, and the status says what it is.
  int OpenFile(WStringView name, FileDescriptor& file, struct stat& status) const;
  // What the link `name` holds, as the system holds it.
  int ReadLink(WStringView name, std::string& target) const;
  // `path`, relative to this folder, opened for reading, and the open
  // file's status. Links on the way are followed as long as what they name
  // stays beneath this folder (openat2 with RESOLVE_BENEATH): one that
  // leads out, or an absolute one, fails with EXDEV, and a system without
  // openat2 answers ENOSYS.
  int OpenBeneath(WStringView path, FileDescriptor& file, struct stat& status) const;

 private:
  explicit OpenedFolder(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

  FileDescriptor descriptor_;
};

}  // namespace Toveld
