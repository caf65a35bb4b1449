/*
 * Filters one file at a time through a KeyView context that is made in the constructor and
 * released in the destructor. FilterFile runs in stages, each of which can end without a document:
 * recognise the format, ask whether it can be filtered, write the text to a temporary file, read
 * that back and convert it. The host document is made only once there is text to put in it, and
 * AddMetadata fills in attributes last.
 */
#include "parsers/fennick/KeyViewContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "parsers/fennick/FileContents.h"
#include "parsers/fennick/HostFunctions.h"
#include "parsers/fennick/KeyViewErrorName.h"
#include "parsers/fennick/KeyViewSummaryValue.h"
#include "parsers/fennick/TemporaryFile.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// What the kit is told when a context is made.
constexpr int32_t kContextOptions = 53;
constexpr uint32_t kContextFlags = 0x10000000;

// Releases a document unless it is handed on.
struct DocumentGuard {
  IDocument* document;
  ~DocumentGuard() {
    if (document) document->Release();
  }
  IDocument* Take() { return std::exchange(document, nullptr); }
};

}  // namespace

KeyViewContext::KeyViewContext(const KeyViewInterface& kit, const std::string& folder) noexcept
    : kit_(kit), converter_(kCharsetUtf8) {
  try {
    context_ = kit_.fpCreateContext(nullptr, nullptr, folder.c_str(), kContextOptions, kContextFlags);
    if (context_ == nullptr) HostGeneralLog("Error initializing filter!\n");
    if (!converter_.IsOpen()) HostGeneralLog("Couldn't initialze converter for UTF8->Unicode");
  } catch (...) {
    // A worker without a context parses nothing; it is no reason to fail.
  }
}

KeyViewContext::~KeyViewContext() {
  if (context_ != nullptr) kit_.fpReleaseContext(context_);
}

IDocument* KeyViewContext::FilterFile(const std::string& path) {
  if (context_ == nullptr || !converter_.IsOpen()) return nullptr;
  KeyViewFormatInfo info{};
  // Formats 0 and -1 count as unrecognised even when the call itself reports success.
  if (kit_.fpAutoRecFile(context_, path.c_str(), &info) == 0 || info.format == 0 || info.format == -1) {
    HostGeneralLog("Error: fpAutoRecFile returned %d in %s\n", info.format, path);
    return nullptr;
  }
  // Here zero means yes, whereas zero from fpAutoRecFile above means failure.
  if (kit_.fpCanFilterFile(context_, path.c_str()) != 0) {
    HostGeneralLog("Error: %s can't be filtered. The format isn't supported.\n", path);
    return nullptr;
  }
  // The guard releases the document if a later step throws; Take empties it when the document goes
  // to the caller.
  DocumentGuard document{nullptr};
  {
    // Declared before the contents read from it, so it is destroyed after them at the end of this
    // block, before the metadata is fetched.
    const TemporaryFile output(HostTempDirectory());
    if (!output.Created()) return nullptr;
    const int32_t code = kit_.fpFilterFile(context_, path.c_str(), output.Path().c_str(), 0);
    if (code != 0) {
      HostGeneralLog("Error filtering %s.  Filter error, value returned is %d (%s)\n", path, code,
                     KeyViewErrorName(code));
      return nullptr;
    }
    // The optional lets construction happen inside the try block while the contents stay usable
    // after it.
    std::optional<FileContents> text;
    try {
      text.emplace(DecodeSystemName(output.Path()).c_str(), static_cast<uint64_t>(kDocumentBytesBound));
    } catch (...) {
      // Empty or unreadable: nothing to index.
      return nullptr;
    }
    if (text->IsCut()) {
      HostLog(1, "Only the first %I64d bytes of the text of %s are indexed: the text has %I64d", kDocumentBytesBound,
              path, text->GetFileSize());
    }
    WString units;
    converter_.Convert(text->Data(), static_cast<size_t>(text->GetSize()), units);
    document.document = CreateHostDocument();
    if (document.document == nullptr) return nullptr;
    document.document->SetText(units.c_str());
  }
  // A file without summary information still gives its document, with text alone.
  AddMetadata(*document.document, path);
  return document.Take();
}

void KeyViewContext::AddMetadata(IDocument& document, const std::string& path) {
  KeyViewSummary summary{};
  if (kit_.fpGetSummaryInfo(context_, path.c_str(), &summary) != 0) {
    HostGeneralLog("Error obtaining meta-data for information %s\n", path);
    return;
  }
  // The guard is made only after the summary was obtained, and frees it even when adding an
  // attribute throws.
  struct SummaryGuard {
    const KeyViewInterface& kit;
    void* context;
    KeyViewSummary& summary;
    ~SummaryGuard() { kit.fpFreeSummaryInfo(context, &summary); }
  } guard{kit_, context_, summary};
  for (int32_t i = 0; i < summary.count && summary.elements != nullptr; ++i) {
    const KeyViewSummaryElement& element = summary.elements[i];
    if (!element.valid) continue;
    WString value;
    if (!KeyViewSummaryValue(i, element, value)) continue;
    // The title is recognised by its position, so it needs no name; other elements without a name
    // are dropped.
    if (i == kKeyViewTitleElement) {
      document.AddStringAttribute(u"__title", value.c_str());
    } else if (element.name != nullptr) {
      document.AddStringAttribute(UTF8ToWide(element.name).c_str(), value.c_str());
    }
  }
}

}  // namespace Toveld
