// OpenDescriptors: what the process holds open, read from /proc/self/fd,
// for tests of how many files the server keeps open; and a lower limit of
// descriptors for a while, for tests of what happens at the limit.
//
//   EXPECT_EQ(OpenDescriptorsUnder(folder.path()), 0);
//   EXPECT_EQ(WithDescriptorLimit(40, [&] { ...; return 0; }), 0);
#pragma once

#include <functional>
#include <string>

namespace Toveld::Testing {

// The descriptors open now.
int OpenDescriptors();
// The descriptors open now on a file or folder whose path begins with
// `folder`.
int OpenDescriptorsUnder(const std::string& folder);

// Runs `work` with the process's soft limit of descriptors lowered to
// `extra` above the descriptors open when it starts, then puts the limit
// back; what `work` answers, or 99 when it raised. The limit binds every
// thread of the process meanwhile. (In the process rather than a forked
// child: a child forked while another thread allocates can find the
// allocator's lock, the sanitizers' among them, held for good.)
int WithDescriptorLimit(int extra, const std::function<int()>& work);

}  // namespace Toveld::Testing
