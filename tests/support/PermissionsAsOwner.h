// PermissionsAsOwner: while it lives, the calling thread meets file
// permissions as an ordinary user does, even when the tests run as root:
// it leaves the capabilities that override them (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) out of the thread's effective set, and puts them
// back when it goes. A file of mode 0 then cannot be opened. Threads made
// meanwhile start with the reduced set. Without those capabilities (not
// root) it changes nothing.
#pragma once

#include <linux/capability.h>

namespace Toveld {

class PermissionsAsOwner {
 public:
  PermissionsAsOwner();
  ~PermissionsAsOwner();
  PermissionsAsOwner(const PermissionsAsOwner&) = delete;
  PermissionsAsOwner& operator=(const PermissionsAsOwner&) = delete;

 private:
  __user_cap_data_struct saved_[2]{};
};

}  // namespace Toveld
