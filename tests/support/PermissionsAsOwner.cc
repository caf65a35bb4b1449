/*
 * Edits the calling thread's capabilities through raw system calls, so the object must be
 * destroyed on the thread that made it.
 */
#include "tests/support/PermissionsAsOwner.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Toveld {

PermissionsAsOwner::PermissionsAsOwner() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  EXPECT_EQ(::syscall(SYS_capget, &header, saved_), 0);
  __user_cap_data_struct without[2] = {saved_[0], saved_[1]};
  // Only the effective set shrinks; the permitted set stays, which lets the destructor raise the
  // capabilities again.
  without[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  EXPECT_EQ(::syscall(SYS_capset, &header, without), 0);
}

PermissionsAsOwner::~PermissionsAsOwner() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  EXPECT_EQ(::syscall(SYS_capset, &header, saved_), 0);
}

}  // namespace Toveld
