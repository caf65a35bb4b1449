// ServerRuntimeError: the one exception type that crosses subsystems.
//
// A code selects a wide printf-style template from the process-wide message
// catalogue (filled from "ErrorMsgs.dat"); the thrower supplies only the
// arguments. The finished message is at most 1023 units. Templates are data,
// so they are formatted with the type-checked formatter: a wrong or altered
// catalogue can garble a message but never corrupt memory.
//
// Catalogue keys are the error code plus 2: key 0 is the template for codes
// without a text, key 1 ("%S") the template of code -1. Until the catalogue is
// loaded every message is empty. The catalogue is filled once, before worker
// threads start, and only read afterwards.
//
// An error that the system reported (a file that could not be opened,
// read, written or synced) says the system's cause at the end of its message
// ("...: No space left on device", "...: Too many open files") and keeps its
// number in `systemError`, so that whoever reports the error to a client
// can also tell the server's log.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/Format.h"
#include "runtime/Text.h"

namespace Toveld {

class ServerRuntimeError {
 public:
  static constexpr size_t kMaxMessageLength = 1023;

  // Message = the catalogue template of `code` formatted with `args`.
  template <typename... Args>
  explicit ServerRuntimeError(int32_t code, const Args&... args) : code(code) {
    const auto captured = CaptureFormatArgs(args...);
    message = BuildMessage(code, FormatArgs(captured.data(), captured.size()));
  }

  // An error whose message arrived finished (a peer's reply, a parser's
  // text); the text is never used as a format.
  static ServerRuntimeError WithText(int32_t code, WString text);

  // The error of `code` with `args`, for a failure the system reported as
  // `systemError` (an errno value; 0 when it gave none, and then the message
  // ends with `cause` if one is given): the message is followed by ": " and
  // the system's text for the number.
  template <typename... Args>
  static ServerRuntimeError FromSystem(int systemError, WStringView cause, int32_t code, const Args&... args) {
    ServerRuntimeError error(code, args...);
    error.AppendCause(systemError, cause);
    return error;
  }

  int32_t code;
  WString message;
  // The errno value of the system's failure behind the error; 0 for errors
  // of the server's own.
  int32_t systemError = 0;

 private:
  struct FinishedText {};
  ServerRuntimeError(FinishedText, int32_t code, WString text);
  static WString BuildMessage(int32_t code, FormatArgs args);
  void AppendCause(int systemErrorNumber, WStringView cause);
};

// The process-wide catalogue. Insertion never replaces a present key.
void InsertErrorTemplate(int32_t key, WString text);
// Inserts the two templates that are not read from the catalogue file: key 0
// "An Unknown error occured (id=%d)" and key 1 "%S" (code -1's 8-bit text).
void InsertBuiltInErrorTemplates();
// Null when the key is absent.
const WString* FindErrorTemplate(int32_t key);
// Empties the catalogue; for tests only.
void ClearErrorTemplatesForTesting();

}  // namespace Toveld
