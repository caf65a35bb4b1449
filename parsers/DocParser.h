// DocParser: the server's registry of document parsers, and the one set of
// parse operations every part of the server uses.
//
// parsers.xml (in the configuration folder) maps MIME types to a parser
// library in the parsers folder and a factory export in it, and file
// extensions to MIME types. MIME types and extensions are kept lower-cased
// and looked up exactly, so a lookup written with capitals finds nothing.
// The first "MimeMap" of a MIME type wins; a later "ExtensionMap" of an
// extension replaces an earlier one.
//
// A MIME type's library is loaded on its first parse (ParserLibrary), once
// per MIME type even when several name the same file, and tried again at
// every parse while loading fails. Each parse makes one parser object,
// makes one parse call, sets the document's language and releases the
// object. A parse that fails, throws, or finds no parser gives no document
// (null) and logs, where the operation says so, at level 2 through the
// calling thread's log sink. Parse results belong to the caller.
//
// Buffer parses whose parser cannot parse memory write the buffer to a
// temporary file in the server's temporary folder (BufferFile), deleted
// after the parse on every path.
//
// Process-wide: created, and parsers.xml first read, by the first Instance
// (also when several threads call it at once); destroyed, with every
// library unloaded, only by Destroy, which the server's stop sequence
// calls once the crawls and collections are gone. Nothing is unloaded at
// exit (ProcessWide.h).
//
// Thread-safety: every operation may be called from any thread. One lock
// guards the maps, the entries, loading and unloading (and the libraries'
// life-cycle exports); parse calls run outside it, in parallel. A library
// stays loaded while any parse runs in it: an unload or reload releases it
// when its last parse ends (ParserLibrary).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parsers/LoadedParser.h"
#include "parsers/ParserContract.h"
#include "parsers/ParserEntry.h"
#include "runtime/Mutex.h"
#include "runtime/ProcessWide.h"
#include "runtime/XMLPlatformScope.h"
#include "runtime/Text.h"

namespace Toveld {

class DocParser {
 public:
  static DocParser& Instance();
  // Destroys the registry, unloading every library; the next Instance
  // makes a new one. REQUIRES: no parse runs and none starts.
  static void Destroy();

  // Unloads every library, forgets every mapping and reads parsers.xml
  // again (with the folders ServerDirectories gives now).
  void LoadParsers();
  // Unloads the library of every MIME type whose DLL name, as written in
  // parsers.xml, equals `dllName` lower-cased; the entries stay registered
  // and load again at their next parse.
  void UnloadParser(const WString& dllName);

  // Appends every registered MIME type, ascending.
  void GetMimeTypes(std::vector<WString>& mimeTypes);
  // Appends every (extension, MIME type), ascending by extension.
  void GetExtensionMimeTypeMapping(std::vector<std::pair<WString, WString>>& mapping);
  // The MIME type mapped to the file's extension: the text after the last
  // '.' of its name (what follows the path's last '/'), lower-cased, or
  // the empty extension when the name has no '.' (README, copyright),
  // which an ExtensionMap with Ext="" maps; "unkown/unkown" when the
  // extension is not mapped.
  WString GetMimeTypeForFile(const WString& path);

  // In the operations below `charset` is a number of CharsetTable and
  // `language` a language number. MIME types are cut before their first
  // ';' (parameters ignored) except in ParseDocument2; messages show them as
  // passed.

  // The file at `path` through an IDocumentParser. Logs "No parser found
  // for mime type %ls (document %ls)" without a parser, and "Can't parse
  // mime type %ls form file %ls using this version of ParseDocument" for a
  // compound or IDocumentParser2 entry.
  IDocument* ParseDocument(int charset, const WString& mimeType, const WString& path, int language);
  // The same, with the outputs of an HTML parse: the caller's index and
  // follow flags (null: not wanted), base URL and links (appended to; null:
  // not collected).
  IDocument* ParseDocumentFull(int charset, const WString& mimeType, const WString& path, int language, bool* index,
                               bool* follow, std::string* baseUrl, std::vector<std::string>* links);
  // `length` bytes at `data` through an IDocumentParser. Logs "Can't find
  // parser for mime type %ls" without a parser and "Can't parse mime type
  // %ls using this version of ParseDocument" for a compound or
  // IDocumentParser2 entry.
  IDocument* ParseBuffer(int charset, const WString& mimeType, const char* data, int length, int language);
  IDocument* ParseBufferFull(int charset, const WString& mimeType, const char* data, int length, int language,
                             bool* index, bool* follow, std::string* baseUrl, std::vector<std::string>* links);
  // A buffer through an IDocumentParser2 entry with `control`; other
  // entries parse as ParseBuffer and ignore the control; compound entries
  // are refused as in ParseBuffer.
  IDocument* ParseBufferToDocument(int charset, const WString& mimeType, const char* data, int length, int language,
                                   IParserControl* control);
  // The file at `path`, its document (or null) handed to `sink` on this
  // thread before the call returns. A compound parser is given the sink
  // itself. Without a parser (the MIME type is not cut) the sink is not
  // called.
  void ParseDocument2(int charset, const WString& mimeType, const WString& path, int language,
                      IParserControl* control, IAddDocument* sink);
  // ParseDocument and ParseDocument2 with the MIME type of GetMimeTypeForFile.
  IDocument* ParseDocumentByExtension(int charset, const WString& path, int language);
  void ParseDocument2ByExtension(int charset, const WString& path, int language, IParserControl* control,
                                 IAddDocument* sink);

  // Unloads every library and forgets parsers.xml, so that the next
  // Instance reads it again. For tests.
  void ResetForTesting();

  ~DocParser();
  DocParser(const DocParser&) = delete;
  DocParser& operator=(const DocParser&) = delete;

 private:
  friend class ProcessWide<DocParser>;

  DocParser();

  void RegisterParser(const WString& mimeType, const WString& dllName, const WString& factoryName, bool compound,
                      bool second);
  void AssociateExtension(const WString& extension, const WString& mimeType);
  // The entry of the (lower-case) MIME type with its library loaded; none
  // when there is no entry or its library cannot be loaded (logged).
  std::optional<LoadedParser> GetParserEntry(const WString& mimeType);
  // Loads the entry's library; false (logged) when it cannot be used.
  bool LoadEntry(ParserEntry& entry);
  void UnloadAllParsers();
  // Reads parsers.xml when it has not been read yet.
  void EnsureLoaded();

  // Keeps the XML library up while the registry lives (parsers.xml is read
  // on first use); declared first, so it ends last.
  XMLPlatformScope xml_;
  // Guards everything below.
  Mutex lock_;
  std::map<WString, std::unique_ptr<ParserEntry>> registry_;
  std::map<WString, WString> extensions_;
  WString parsersFolder_;
  bool loaded_ = false;
};

}  // namespace Toveld
