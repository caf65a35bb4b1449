#include "parsers/fennick/TextParser.h"

#include <string>
#include <string_view>

#include "parsers/fennick/CharsetConverter.h"
#include "parsers/fennick/DocumentEncoding.h"
#include "parsers/fennick/FileContents.h"
#include "parsers/fennick/HostFunctions.h"
#include "parsers/fennick/TextlessDocument.h"
#include "runtime/FileSystem.h"

namespace Toveld {
namespace {

// The file name of `path`: what follows its last '/' or '\'. A descriptor's
// path names the file the descriptor is open on (NamedPath); empty when the
// system cannot name it, so that the caller, who knows the name, gives it.
WString FileNameOf(const WChar* path) {
  const WString named = NamedPath(path);
  if (IsDescriptorPath(named)) return WString();
  const size_t separator = named.find_last_of(u"/\\");
  return separator == WString::npos ? named : named.substr(separator + 1);
}

// The document of the `size` bytes at `data` in `charset`, called `name`
// in messages; `cut` when the document goes on beyond them, so that a
// character they cut is left out.
IDocument* TextDocument(const char* data, size_t size, int charset, bool cut, const std::string& name) {
  const DocumentEncoding encoding = EncodingOfDocument(std::string_view(data, size), charset);
  CharsetConverter converter(encoding.charset);
  if (!converter.IsOpen()) {
    HostLog(2, "Couldn't initialze converter for %s", CharsetName(encoding.charset));
    return nullptr;
  }
  const char* text = data + encoding.textStart;
  size_t left = size - encoding.textStart;
  const std::string_view bytes(text, left);
  WString units;
  units.reserve(left + 1);
  converter.Decode(&text, &left, units, cut);
  if (!TextHoldsText(units) && BytesHoldText(bytes)) {
    ReportTextlessDocument(name, bytes.size(), NameOfCharset(encoding.charset), "");
  }
  IDocument* document = CreateHostDocument();
  if (document) document->SetText(units.c_str());
  return document;
}

}  // namespace

IDocument* TextParser::Parse(const char* data, int length, int charset, bool*, bool*, IString* baseUrl,
                             IStringArray*) {
  if (length < 0 || (data == nullptr && length > 0)) return nullptr;
  // A page's caller passes its URL in as the base URL.
  const std::string name = baseUrl && baseUrl->GetValue() ? DocumentNameOfUrl(baseUrl->GetValue()) : std::string();
  const bool cut = length > kDocumentBytesBound;
  if (cut) HostLog(1, "Only the first %I64d bytes of a document of %d bytes are indexed", kDocumentBytesBound, length);
  return TextDocument(data, cut ? static_cast<size_t>(kDocumentBytesBound) : static_cast<size_t>(length), charset,
                      cut, name);
}

IDocument* TextParser::ParseFile(const WChar* path, int charset, bool*, bool*, IString*, IStringArray*) {
  if (path == nullptr) return nullptr;
  IDocument* document = nullptr;
  try {
    const FileContents file(path, static_cast<uint64_t>(kDocumentBytesBound));
    if (file.IsCut()) {
      HostLog(1, "Only the first %I64d bytes of %ls are indexed: the file has %I64d", kDocumentBytesBound, path,
              file.GetFileSize());
    }
    document =
        TextDocument(file.Data(), static_cast<size_t>(file.GetSize()), charset, file.IsCut(), DocumentNameOfPath(path));
    const WString title = FileNameOf(path);
    if (document && !title.empty()) document->AddStringAttribute(u"__title", title.c_str());
    return document;
  } catch (...) {
    if (document) document->Release();
    return nullptr;
  }
}

}  // namespace Toveld
