/*
 * Keeps a table of parsers by MIME type, loads their libraries on first use and runs them on files
 * or buffers. LoadParsers fills registry_ and extensions_ from parsers.xml; a parse call then
 * looks up its type with GetParserEntry, which loads the library if needed, and makes a parser
 * object for that one parse. lock_ guards the tables and the loading, and these methods let go of
 * it before they parse: the LoadedParser copy keeps its library in use meanwhile. Methods that
 * hold lock_ call others that take it, so its holder must be able to take it again.
 */
#include "parsers/DocParser.h"

#include "parsers/BufferFile.h"
#include "parsers/ParsersFile.h"
#include "parsers/ParseOutputs.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

constexpr WChar kUnknownMimeType[] = u"unkown/unkown";

ProcessWide<DocParser> instance;

// The MIME type before its first ';'.
WString WithoutParameters(const WString& mimeType) { return mimeType.substr(0, mimeType.find(u';')); }

// One parse: makes the parser object of `parser` as interface I, runs
// `call` on it, sets the language of the document it returns and releases
// the object. An exception out of the parser gives no document (a document
// already returned is released). The library stays loaded throughout, as
// `parser` holds its share of it.
template <typename I, typename Call>
IDocument* RunParse(const LoadedParser& parser, int language, Call call) {
  // Declared outside the try block so that the handler can release a document whose SetLanguage
  // threw.
  IDocument* document = nullptr;
  try {
    std::unique_ptr<I, InterfaceReleaser> object(static_cast<I*>(parser.factory()));
    if (!object) return nullptr;
    document = call(object.get());
    if (document) document->SetLanguage(language);
  } catch (...) {
    if (document) document->Release();
    document = nullptr;
  }
  return document;
}

// `length` bytes at `data` through `object`: in memory when it can parse
// memory, else through a temporary file.
template <typename I, typename ParseMemory, typename ParseFile>
IDocument* ParseBufferWith(I* object, const char* data, int length, ParseMemory parseMemory, ParseFile parseFile) {
  if (object->CanParseBuffer()) return parseMemory();
  // `file` lives until parseFile has returned, so the parser can read it for the whole call but
  // not afterwards. A negative length writes an empty file.
  const BufferFile file(ServerDirectories::Instance().GetTempDir(), data, length > 0 ? static_cast<size_t>(length) : 0);
  return file.Ready() ? parseFile(file.Path().c_str()) : nullptr;
}

}  // namespace

DocParser& DocParser::Instance() {
  DocParser& parser = instance.Get();
  parser.EnsureLoaded();
  return parser;
}

void DocParser::Destroy() { instance.Destroy(); }

DocParser::DocParser() = default;

DocParser::~DocParser() { UnloadAllParsers(); }

// The lock is held across the check and the loading, so a second thread waits for full tables
// instead of reading half-filled ones.
void DocParser::EnsureLoaded() {
  MutexGuard guard(lock_);
  if (!loaded_) LoadParsers();
}

void DocParser::ResetForTesting() {
  MutexGuard guard(lock_);
  UnloadAllParsers();
  loaded_ = false;
}

void DocParser::LoadParsers() {
  MutexGuard guard(lock_);
  UnloadAllParsers();
  // Set first: a reading that fails is not retried by itself.
  loaded_ = true;
  const ServerDirectories& directories = ServerDirectories::Instance();
  parsersFolder_ = directories.GetParsersDir();
  ParsersFile::Read(
      directories.GetConfDir() + u"parsers.xml",
      [this](const ParsersFile::MimeMap& map) {
        RegisterParser(map.mimeType, map.dllName, map.factoryName, map.compound, map.second);
      },
      [this](const WString& extension, const WString& mimeType) { AssociateExtension(extension, mimeType); });
}

void DocParser::RegisterParser(const WString& mimeType, const WString& dllName, const WString& factoryName,
                               bool compound, bool second) {
  OutputToGeneralLog("Registered: Type=%ls, DLLName=%ls, factory_name=%ls compund_document=%s", mimeType, dllName,
                     factoryName, compound ? "true" : "false");
  MutexGuard guard(lock_);
  auto entry = std::make_unique<ParserEntry>();
  entry->dllName = dllName;
  entry->factoryName = factoryName;
  entry->compound = compound;
  entry->second = second;
  // The first mapping of a type wins: try_emplace leaves an existing entry alone and the new one
  // is freed. Only names are stored here; no library is loaded yet.
  registry_.try_emplace(ToLower(mimeType), std::move(entry));
}

void DocParser::AssociateExtension(const WString& extension, const WString& mimeType) {
  if (extension.empty()) {
    OutputToGeneralLog("Associated files without an extension with '%ls'.", mimeType);
  } else {
    OutputToGeneralLog("Associated '.%ls' with '%ls'.", extension, mimeType);
  }
  MutexGuard guard(lock_);
  // Here the last mapping wins, unlike in RegisterParser. The empty key serves files without an
  // extension.
  extensions_[ToLower(extension)] = ToLower(mimeType);
}

// Finds the parser of a type, loading it at the first request. The keys are lower case and the
// comparison is exact, so `mimeType` must be lower case. After a failed load the entry keeps its
// null factory, and the next request tries again.
std::optional<LoadedParser> DocParser::GetParserEntry(const WString& mimeType) {
  MutexGuard guard(lock_);
  const auto found = registry_.find(mimeType);
  if (found == registry_.end()) return std::nullopt;
  ParserEntry& entry = *found->second;
  if (entry.factory == nullptr && !LoadEntry(entry)) return std::nullopt;
  // A copy with its own share of the library: UnloadParser may clear the entry while the caller is
  // still parsing.
  return LoadedParser{entry.library, entry.factory, entry.compound, entry.second};
}

// REQUIRES: lock_ held. Works on a local `library` and fills the entry only after every step has
// succeeded, so a non-null factory means that the library is there and initialized.
bool DocParser::LoadEntry(ParserEntry& entry) {
  std::shared_ptr<ParserLibrary> library = ParserLibrary::Load(parsersFolder_, entry.dllName, lock_);
  if (!library) {
    OutputToGeneralLog("Load of Parser DLL %ls (%ls) failed.", entry.dllName, parsersFolder_ + entry.dllName);
    return false;
  }
  const auto toveldInitialize =
      reinterpret_cast<ToveldInitializeDLLFunction>(library->Find(kToveldInitializeDLLExport));
  if (toveldInitialize == nullptr) {
    OutputToGeneralLog("Can't find initialization method in Parser DLL %ls.", entry.dllName);
    return false;
  }
  library->Initialize(toveldInitialize);
  const auto factory = reinterpret_cast<ParserFactoryFunction>(library->Find(ToUtf8String(entry.factoryName).c_str()));
  if (factory == nullptr) {
    OutputToGeneralLog("Can't find parser factory %ls in Parser DLL %ls.", entry.factoryName, entry.dllName);
    return false;
  }
  entry.library = std::move(library);
  entry.factory = factory;
  return true;
}

// Drops the entry's library but keeps the mapping, so the next request for the type loads it
// again. The library itself can go only once running parses have given up their shares.
void DocParser::UnloadParser(const WString& dllName) {
  const WString name = ToLower(dllName);
  MutexGuard guard(lock_);
  for (auto& [mimeType, entry] : registry_) {
    if (entry->dllName != name || entry->factory == nullptr) continue;
    entry->factory = nullptr;
    entry->library.reset();
  }
}

// Leaves loaded_ as it is: LoadParsers sets it next, ResetForTesting clears it, and without either
// EnsureLoaded would not fill the tables again.
void DocParser::UnloadAllParsers() {
  MutexGuard guard(lock_);
  registry_.clear();
  extensions_.clear();
}

void DocParser::GetMimeTypes(std::vector<WString>& mimeTypes) {
  MutexGuard guard(lock_);
  for (const auto& [mimeType, entry] : registry_) mimeTypes.push_back(mimeType);
}

void DocParser::GetExtensionMimeTypeMapping(std::vector<std::pair<WString, WString>>& mapping) {
  MutexGuard guard(lock_);
  for (const auto& [extension, mimeType] : extensions_) mapping.emplace_back(extension, mimeType);
}

WString DocParser::GetMimeTypeForFile(const WString& path) {
  // Without a '/' rfind gives npos, and npos + 1 is 0: the whole path is the name. Cutting the
  // folders first keeps their dots out: "/docs.v2/README" has no extension, "a/Report.PDF" has
  // "pdf" and "x.tar.gz" has "gz".
  const WStringView name = WStringView(path).substr(path.rfind(u'/') + 1);
  const size_t dot = name.rfind(u'.');
  const WString extension = dot == WStringView::npos ? WString() : ToLower(name.substr(dot + 1));
  MutexGuard guard(lock_);
  const auto found = extensions_.find(extension);
  return found != extensions_.end() ? found->second : WString(kUnknownMimeType);
}

// For callers that want only the document: the flags, base URL and links the parser reports end in
// locals and are lost.
IDocument* DocParser::ParseDocument(int charset, const WString& mimeType, const WString& path, int language) {
  bool index = true;
  bool follow = true;
  std::string baseUrl;
  std::vector<std::string> links;
  return ParseDocumentFull(charset, mimeType, path, language, &index, &follow, &baseUrl, &links);
}

IDocument* DocParser::ParseDocumentFull(int charset, const WString& mimeType, const WString& path, int language,
                                        bool* index, bool* follow, std::string* baseUrl,
                                        std::vector<std::string>* links) {
  const std::optional<LoadedParser> parser = GetParserEntry(WithoutParameters(mimeType));
  if (!parser) {
    OutputToLog(2, "No parser found for mime type %ls (document %ls)", mimeType, path);
    return nullptr;
  }
  // Compound and second parsers are made as other interfaces, which the cast to IDocumentParser in
  // RunParse would not notice.
  if (parser->compound || parser->second) {
    OutputToLog(2, "Can't parse mime type %ls form file %ls using this version of ParseDocument", mimeType, path);
    return nullptr;
  }
  ParseOutputs outputs(index, follow, baseUrl, links);
  return RunParse<IDocumentParser>(*parser, language, [&](IDocumentParser* object) {
    return object->ParseFile(path.c_str(), charset, outputs.index(), outputs.follow(), outputs.baseUrl(),
                             outputs.links());
  });
}

IDocument* DocParser::ParseBuffer(int charset, const WString& mimeType, const char* data, int length, int language) {
  bool index = true;
  bool follow = true;
  std::string baseUrl;
  std::vector<std::string> links;
  return ParseBufferFull(charset, mimeType, data, length, language, &index, &follow, &baseUrl, &links);
}

IDocument* DocParser::ParseBufferFull(int charset, const WString& mimeType, const char* data, int length,
                                      int language, bool* index, bool* follow, std::string* baseUrl,
                                      std::vector<std::string>* links) {
  const std::optional<LoadedParser> parser = GetParserEntry(WithoutParameters(mimeType));
  if (!parser) {
    OutputToLog(2, "Can't find parser for mime type %ls", mimeType);
    return nullptr;
  }
  if (parser->compound || parser->second) {
    OutputToLog(2, "Can't parse mime type %ls using this version of ParseDocument", mimeType);
    return nullptr;
  }
  ParseOutputs outputs(index, follow, baseUrl, links);
  return RunParse<IDocumentParser>(*parser, language, [&](IDocumentParser* object) {
    return ParseBufferWith(
        object, data, length,
        [&] {
          return object->Parse(data, length, charset, outputs.index(), outputs.follow(), outputs.baseUrl(),
                               outputs.links());
        },
        [&](const WChar* file) {
          return object->ParseFile(file, charset, outputs.index(), outputs.follow(), outputs.baseUrl(),
                                   outputs.links());
        });
  });
}

IDocument* DocParser::ParseBufferToDocument(int charset, const WString& mimeType, const char* data, int length,
                                            int language, IParserControl* control) {
  const std::optional<LoadedParser> parser = GetParserEntry(WithoutParameters(mimeType));
  if (!parser) {
    OutputToLog(2, "Can't find parser for mime type %ls", mimeType);
    return nullptr;
  }
  if (parser->compound) {
    OutputToLog(2, "Can't parse mime type %ls using this version of ParseDocument", mimeType);
    return nullptr;
  }
  // `control` reaches only a second parser; a plain one goes through ParseBuffer, which looks the
  // type up again.
  if (!parser->second) return ParseBuffer(charset, mimeType, data, length, language);
  return RunParse<IDocumentParser2>(*parser, language, [&](IDocumentParser2* object) {
    return ParseBufferWith(
        object, data, length, [&] { return object->Parse(data, length, charset, control); },
        [&](const WChar* file) { return object->ParseFile(file, charset, control); });
  });
}

// Parses a file with whichever kind of parser its type has. A compound parser is given the sink to
// call itself; the others return one document, which is passed on here. If no parser is found the
// sink is not called at all.
void DocParser::ParseDocument2(int charset, const WString& mimeType, const WString& path, int language,
                               IParserControl* control, IAddDocument* sink) {
  const std::optional<LoadedParser> parser = GetParserEntry(mimeType);
  if (!parser) {
    OutputToLog(2, "No parser found for mime type %ls (document %ls)", mimeType, path);
    return;
  }
  if (parser->compound) {
    try {
      std::unique_ptr<ICompoundDocumentParser, InterfaceReleaser> object(
          static_cast<ICompoundDocumentParser*>(parser->factory()));
      if (object) object->ParseFile(path.c_str(), charset, language, control, sink);
    } catch (...) {
      // The compound parser has handed the sink what it made so far.
    }
    return;
  }
  IDocument* document = parser->second
                            ? RunParse<IDocumentParser2>(*parser, language,
                                                         [&](IDocumentParser2* object) {
                                                           return object->ParseFile(path.c_str(), charset, control);
                                                         })
                            : ParseDocument(charset, mimeType, path, language);
  if (sink) {
    // Called even when the parse gave null, so the sink has to accept null. The document is not
    // released here once passed on.
    sink->DocumentParsed(document);
  } else if (document) {
    // Without a sink nobody else would release it.
    document->Release();
  }
}

// A file with an unmapped extension gets kUnknownMimeType, and so null unless a parser is
// registered for that type.
IDocument* DocParser::ParseDocumentByExtension(int charset, const WString& path, int language) {
  return ParseDocument(charset, GetMimeTypeForFile(path), path, language);
}

void DocParser::ParseDocument2ByExtension(int charset, const WString& path, int language, IParserControl* control,
                                          IAddDocument* sink) {
  ParseDocument2(charset, GetMimeTypeForFile(path), path, language, control, sink);
}

}  // namespace Toveld
