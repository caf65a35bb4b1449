// JNIException: raised by the JNI support functions when the VM cannot give
// them a class they need. It never reaches the VM: the natives' guard
// (JavaNativeGuard.h) stops it.
#pragma once

#include <exception>
#include <string>

namespace Toveld {

class JNIException : public std::exception {
 public:
  explicit JNIException(const char* message) : message_(message) {}

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace Toveld
