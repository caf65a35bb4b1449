#include "parsers/fennick/TextParser.h"

#include <climits>
#include <memory>
#include <string_view>

#include "parsers/fennick/CharsetConverter.h"
#include "parsers/fennick/FileContents.h"
#include "parsers/fennick/HostFunctions.h"
#include "parsers/fennick/UndeclaredCharset.h"

namespace Toveld {
namespace {

// The file name of `path`: what follows its last '/' or '\'.
const WChar* FileNameOf(const WChar* path) {
  const WChar* name = path;
  for (const WChar* p = path; *p; ++p) {
    if (*p == u'/' || *p == u'\\') name = p + 1;
  }
  return name;
}

}  // namespace

IDocument* TextParser::Parse(const char* data, int length, int charset, bool*, bool*, IString*, IStringArray*) {
  if (length < 0 || (data == nullptr && length > 0)) return nullptr;
  charset = CharsetOfUndeclaredText(std::string_view(data, static_cast<size_t>(length)), charset);
  CharsetConverter converter(charset);
  if (!converter.IsOpen()) {
    HostLog(2, "Couldn't initialze converter for %s", CharsetName(charset));
    return nullptr;
  }
  // No set of the table makes more than one unit of a byte.
  const size_t capacity = static_cast<size_t>(length);
  const std::unique_ptr<WChar[]> text(new WChar[capacity + 1]);
  const size_t units = converter.Convert(data, capacity, text.get(), capacity);
  text[units] = 0;
  IDocument* document = CreateHostDocument();
  if (document) document->SetText(text.get());
  return document;
}

IDocument* TextParser::ParseFile(const WChar* path, int charset, bool* index, bool* follow, IString* baseUrl,
                                 IStringArray* links) {
  if (path == nullptr) return nullptr;
  IDocument* document = nullptr;
  try {
    const FileContents file(path, INT_MAX);
    document = Parse(file.Data(), static_cast<int>(file.GetSize()), charset, index, follow, baseUrl, links);
    if (document) document->AddStringAttribute(u"__title", FileNameOf(path));
    return document;
  } catch (...) {
    if (document) document->Release();
    return nullptr;
  }
}

}  // namespace Toveld
