// OpenDescriptors: what the process holds open, read from /proc/self/fd,
// for tests of how many files the server keeps open; and a child process
// with a lower limit of descriptors, for tests of what happens at the
// limit.
//
//   EXPECT_EQ(OpenDescriptorsUnder(folder.path()), 0);
//   EXPECT_EQ(InChildWithDescriptorLimit(40, [&] { ...; return 0; }), 0);
#pragma once

#include <functional>
#include <string>

namespace Toveld::Testing {

// The descriptors open now.
int OpenDescriptors();
// The descriptors open now on a file or folder whose path begins with
// `folder`.
int OpenDescriptorsUnder(const std::string& folder);

// Runs `work` in a child process whose soft limit of descriptors is
// `extra` above the descriptors open when it starts; the child's exit code
// is what `work` answers (keep it below 100), 100 + the signal when it was
// ended by one, and 99 when `work` raised. The child may call nothing that
// needs another thread of the parent.
int InChildWithDescriptorLimit(int extra, const std::function<int()>& work);

}  // namespace Toveld::Testing
