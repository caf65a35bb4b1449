/*
 * Keeps the process-wide map of message templates and builds error messages from it. Constructing
 * an error looks its template up, formats the arguments into it and cuts the result; a system
 * failure then has its cause appended, while text that arrives finished skips the lookup. The
 * mutex guards insertion and lookup, but formatting reads the template after the lock is released.
 */
#include "runtime/ServerRuntimeError.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/FileSystem.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// Entries are never erased while the process runs (only by the test hook),
// so a pointer handed out by FindErrorTemplate stays valid.
struct Catalogue {
  std::mutex mutex;
  std::map<int32_t, std::unique_ptr<WString>> templates;
};

Catalogue& TheCatalogue() {
  static Catalogue* catalogue = new Catalogue;  // outlives every static destructor that throws
  return *catalogue;
}

}  // namespace

void InsertErrorTemplate(int32_t key, WString text) {
  Catalogue& c = TheCatalogue();
  std::lock_guard lock(c.mutex);
  // A later text for the same key is dropped, so whichever source inserts first decides.
  c.templates.try_emplace(key, std::make_unique<WString>(std::move(text)));
}

void InsertBuiltInErrorTemplates() {
  InsertErrorTemplate(0, u"An Unknown error occured (id=%d)");
  InsertErrorTemplate(1, u"%S");
}

const WString* FindErrorTemplate(int32_t key) {
  Catalogue& c = TheCatalogue();
  std::lock_guard lock(c.mutex);
  auto it = c.templates.find(key);
  return it == c.templates.end() ? nullptr : it->second.get();
}

void ClearErrorTemplatesForTesting() {
  Catalogue& c = TheCatalogue();
  std::lock_guard lock(c.mutex);
  c.templates.clear();
}

ServerRuntimeError::ServerRuntimeError(FinishedText, int32_t code, WString text)
    : code(code), message(std::move(text)) {}

ServerRuntimeError ServerRuntimeError::WithText(int32_t code, WString text) {
  // A peer may send a longer text; every message keeps the same bound.
  if (text.size() > kMaxMessageLength) text.resize(kMaxMessageLength);
  return ServerRuntimeError(FinishedText{}, code, std::move(text));
}

WString ServerRuntimeError::BuildMessage(int32_t code, FormatArgs args) {
  WString message;
  // Code 3 looks up key 5. When the key is absent, the template of key 0 gets the code alone and
  // the thrower's arguments are dropped; without key 0 too, the message stays empty.
  if (const WString* t = FindErrorTemplate(code + 2)) {
    FormatAppendV(message, *t, args);
  } else if (const WString* unknown = FindErrorTemplate(0)) {
    const auto captured = CaptureFormatArgs(code);
    FormatAppendV(message, *unknown, FormatArgs(captured.data(), captured.size()));
  }
  if (message.size() > kMaxMessageLength) message.resize(kMaxMessageLength);
  return message;
}

void ServerRuntimeError::AppendCause(int systemErrorNumber, WStringView cause) {
  systemError = systemErrorNumber;
  const WString text = systemErrorNumber != 0 ? UTF8ToWide(SystemErrorText(systemErrorNumber)) : WString(cause);
  if (text.empty()) return;
  message += u": ";
  message += text;
  // Cut again after appending: a 1020-unit message keeps ": " and one unit of the cause.
  if (message.size() > kMaxMessageLength) message.resize(kMaxMessageLength);
}

}  // namespace Toveld
