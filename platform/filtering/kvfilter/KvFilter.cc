// The KeyView filter library ("kvfilter"): its one export fills the table
// of 43 entry points. Entries 0, 1, 6, 9, 10, 13 and 14 work: contexts,
// recognition (KvFormat), the can-filter test, filtering text and HTML to
// UTF-8 (FilteredText) and summary information; control files (KvScript)
// choose every answer. The other entries answer KVERR_General. Nothing else
// leaves the library (KvFilter.map).

#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "platform/filtering/KeyViewInterface.h"
#include "platform/filtering/kvfilter/FilteredText.h"
#include "platform/filtering/kvfilter/KvFormat.h"
#include "platform/filtering/kvfilter/KvScript.h"
#include "runtime/Utf8.h"

// C linkage keeps the name unmangled for lookup by name, and default visibility exports it even
// when the library is built with hidden symbols.
#define KVFILTER_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Toveld;

namespace {

// The memory behind one summary handed out, until it is freed.
struct SummaryBlock {
  std::vector<KeyViewSummaryElement> elements;
  // The values sit in deques because emplace_back leaves earlier entries where they are. The
  // elements point into them, and a growing vector would move short strings together with their
  // characters.
  std::deque<std::string> texts;
  std::deque<std::u16string> wideTexts;
  std::deque<int64_t> numbers;
  std::deque<double> fractions;
};

// What the host holds as an opaque pointer. The map is keyed by the address of the element array
// handed out, which is how FreeSummaryInfo finds the block again.
struct Context {
  std::string folder;
  std::map<const KeyViewSummaryElement*, std::unique_ptr<SummaryBlock>> summaries;
};

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> ReadFile(const char* path) {
  if (path == nullptr) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// A file as the kit sees it: its format and, for a control file, the
// script.
struct Input {
  KvFormat format = KvFormat::None;
  std::string bytes;
  std::optional<KvScript> script;
};

// Reads and classifies a file anew for each entry point, so no result is cached between calls.
// Nothing comes back only when the file cannot be read; an unknown format is still an Input, with
// KvFormat::None.
std::optional<Input> ReadInput(const char* path) {
  std::optional<std::string> bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  Input input;
  input.format = RecognizeFormat(*bytes);
  if (input.format == KvFormat::Script) {
    input.script = KvScript::Parse(*bytes);
    // A file with the script signature but a bad directive counts as unrecognised, not as plain
    // text. So format Script always means that `script` is set, which FilterFile relies on.
    if (!input.script) input.format = KvFormat::None;
  }
  input.bytes = std::move(*bytes);
  return input;
}

// The folder is copied, with null taken as empty, so the caller's string need not outlive the
// call. Failure is reported as null, since no exception may leave through the function table.
void* CreateContext(void*, void*, const char* folder, int32_t, uint32_t) {
  try {
    return new Context{folder ? folder : "", {}};
  } catch (...) {
    return nullptr;
  }
}

// Also frees the summaries not yet given back, so their element pointers end with the context.
void ReleaseContext(void* context) { delete static_cast<Context*>(context); }

int32_t CanFilterFile(void* context, const char* path) {
  if (context == nullptr) return KVERR_General;
  try {
    const std::optional<Input> input = ReadInput(path);
    if (!input) return KVERR_badInputStream;
    // A script's answer is passed on as it stands, whatever its number.
    if (input->script) return input->script->canFilter;
    return input->format == KvFormat::None ? KVERR_FormatNotSupported : KVERR_Success;
  } catch (...) {
    return KVERR_OutOfCore;
  }
}

// Reads and converts the whole input before it opens the output. An unreadable or unrecognised
// input, or a script that answers non-zero, therefore leaves an existing output file untouched.
int32_t FilterFile(void* context, const char* inputPath, const char* outputPath, uint32_t) {
  if (context == nullptr || outputPath == nullptr) return KVERR_General;
  try {
    const std::optional<Input> input = ReadInput(inputPath);
    if (!input) return KVERR_badInputStream;
    std::string text;
    switch (input->format) {
      case KvFormat::Script:
        if (input->script->filter != 0) return input->script->filter;
        text = input->script->text;
        break;
      case KvFormat::Html: text = HtmlToUtf8(input->bytes); break;
      case KvFormat::Text: text = TextToUtf8(input->bytes); break;
      case KvFormat::None: return KVERR_FormatNotSupported;
    }
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    if (!output) return KVERR_CreateOutputFileFailed;
    output.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state tested next.
    output.close();
    return output ? KVERR_Success : KVERR_ErrorWritingToOutputFile;
  } catch (...) {
    return KVERR_OutOfCore;
  }
}

// Answers 1 for a recognised file and 0 for everything else, errors and exceptions included; on
// such a 0, `info` is left unwritten.
int32_t AutoRecFile(void* context, const char* path, KeyViewFormatInfo* info) {
  if (context == nullptr || info == nullptr) return 0;
  try {
    const std::optional<Input> input = ReadInput(path);
    if (!input || input->format == KvFormat::None) return 0;
    if (input->script) {
      // The format is stored even when the script's answer is 0, so a script can set the two
      // independently.
      info->format = input->script->format;
      return input->script->autorec;
    }
    info->format = static_cast<int32_t>(input->format);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Fills `element` from the script's element, its value kept in `block`.
void FillElement(const KvScriptElement& from, SummaryBlock& block, KeyViewSummaryElement& element) {
  element.valid = from.valid;
  element.type = from.type;
  // Cleared first, so a type without a case below leaves a null value.
  element.value.data = nullptr;
  element.name = from.name ? block.texts.emplace_back(*from.name).c_str() : nullptr;
  switch (from.type) {
    case KV_TYPE_TEXT: element.value.data = block.texts.emplace_back(from.text).c_str(); break;
    case KV_TYPE_WIDE_TEXT: element.value.data = block.wideTexts.emplace_back(DecodeUtf8Strict(from.text)).c_str(); break;
    case KV_TYPE_INTEGER:
    // Integers and booleans are stored in the element itself; the other types store a pointer into
    // the block, valid until the summary is freed.
    case KV_TYPE_BOOLEAN: element.value.number = static_cast<int32_t>(from.number); break;
    case KV_TYPE_INT64: element.value.data = &block.numbers.emplace_back(from.number); break;
    case KV_TYPE_DOUBLE: element.value.data = &block.fractions.emplace_back(from.fraction); break;
    default: break;
  }
}

int32_t GetSummaryInfo(void* context, const char* path, KeyViewSummary* summary) {
  if (context == nullptr || summary == nullptr) return KVERR_General;
  *summary = KeyViewSummary{0, nullptr};
  // The summary is already empty here, so each error return below leaves the caller with nothing
  // to free.
  try {
    const std::optional<Input> input = ReadInput(path);
    if (!input) return KVERR_badInputStream;
    if (input->format == KvFormat::None) return KVERR_FormatNotSupported;
    // Plain text and HTML succeed with an empty summary; only scripts supply elements.
    if (!input->script) return KVERR_Success;
    if (input->script->summary != 0) return input->script->summary;
    auto block = std::make_unique<SummaryBlock>();
    // Sized once before filling, so the array does not move after its address is handed out.
    block->elements.resize(input->script->elements.size());
    for (size_t i = 0; i < block->elements.size(); ++i) {
      FillElement(input->script->elements[i], *block, block->elements[i]);
    }
    if (block->elements.empty()) return KVERR_Success;
    summary->count = static_cast<int32_t>(block->elements.size());
    summary->elements = block->elements.data();
    // Moving the unique_ptr moves only ownership. The block and its array stay in place, so the
    // key and the caller's pointer remain valid.
    static_cast<Context*>(context)->summaries.emplace(summary->elements, std::move(block));
    return KVERR_Success;
  } catch (...) {
    *summary = KeyViewSummary{0, nullptr};
    return KVERR_OutOfCore;
  }
}

void FreeSummaryInfo(void* context, KeyViewSummary* summary) {
  if (context == nullptr || summary == nullptr) return;
  // An address that is not in the map erases nothing. Empty summaries carry null, which is never a
  // key, so freeing one, or freeing the same reset struct twice, has no effect.
  static_cast<Context*>(context)->summaries.erase(summary->elements);
  *summary = KeyViewSummary{0, nullptr};
}

int32_t NotOffered(void*) { return KVERR_General; }

}  // namespace

// Returns 0 on success. A null table or another revision gives 1 and leaves the table unwritten,
// because a different revision may lay out its entries differently.
KVFILTER_EXPORT int32_t KV_GetFilterInterfaceEx(KeyViewInterface* table, int32_t revision) {
  if (table == nullptr || revision != kKeyViewInterfaceRevision) return 1;
  // The table is built locally and copied in one assignment at the end, so the caller's table is
  // not touched before every entry is set.
  KeyViewInterface filled{};
  filled.fpCreateContext = CreateContext;
  filled.fpReleaseContext = ReleaseContext;
  filled.fpCanFilterFile = CanFilterFile;
  filled.fpFilterFile = FilterFile;
  filled.fpAutoRecFile = AutoRecFile;
  filled.fpGetSummaryInfo = GetSummaryInfo;
  filled.fpFreeSummaryInfo = FreeSummaryInfo;
  for (KeyViewKitFunction& entry : filled.kitEntries2To5) entry = NotOffered;
  for (KeyViewKitFunction& entry : filled.kitEntries7To8) entry = NotOffered;
  for (KeyViewKitFunction& entry : filled.kitEntries11To12) entry = NotOffered;
  for (KeyViewKitFunction& entry : filled.kitEntries15To42) entry = NotOffered;
  *table = filled;
  return 0;
}

// Ties the export to the function type that callers use, so a changed signature stops the build
// instead of failing at the call.
static_assert(std::is_same_v<decltype(&KV_GetFilterInterfaceEx), KeyViewGetFilterInterfaceFunction>);
