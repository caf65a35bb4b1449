/*
 * Turns the exception in flight into text by rethrowing it in a nested try and sorting it by
 * handler, from the most specific type to the catch-all; one function logs the result, the other
 * returns it.
 */
#include "runtime/DroppedException.h"

#include <exception>

#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {

void LogDroppedException(std::string_view what) noexcept {
  try {
    try {
      // A bare throw raises the exception being handled again; with none in flight it ends the
      // process through std::terminate.
      throw;
    } catch (const ServerRuntimeError& e) {
      OutputToGeneralLog("%s ended by error %d: %ls", what, e.code, e.message);
    } catch (const std::exception& e) {
      OutputToGeneralLog("%s ended by exception: %s", what, e.what());
    } catch (...) {
      OutputToGeneralLog("%s ended by an unknown exception", what);
    }
  } catch (...) {
    // Logging failed too (out of memory); there is nowhere left to report.
  }
}

WString DescribeCurrentException() {
  try {
    throw;
  } catch (const ServerRuntimeError& e) {
    return e.message;
  } catch (const std::exception& e) {
    return UTF8ToWide(std::string(e.what()));
  } catch (...) {
    return u"an unknown exception";
  }
}

}  // namespace Toveld
