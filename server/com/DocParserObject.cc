/*
 * Turns client calls into calls on the one parser registry of the process and turns failures into
 * E_FAIL. The two parsing members hand a lambda to ParseInto, which runs it, checks the result and
 * wraps the core document in a new DocumentObject. The object itself keeps no state, so a reload
 * or unload through one instance affects the registry that the others use.
 */
#include "server/com/DocParserObject.h"

#include "parsers/DocParser.h"
#include "platform/com/ComObject.h"
#include "server/com/BstrText.h"
#include "server/com/DocumentObject.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

namespace {

// The parsed document in a new document object, through `*out`.
template <typename Parse>
HRESULT ParseInto(ToveldLib::IDocument** out, Parse&& parse) {
  // Checked before `parse` runs, so no file is parsed without a place for its result.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IDocument* parsed = nullptr;
  // An exception must not cross the COM boundary into the client.
  try {
    parsed = parse();
  } catch (...) {
    return E_FAIL;
  }
  if (parsed == nullptr) return E_FAIL;
  // DocumentObject's constructor takes ownership of `parsed`, and its destructor releases it. A
  // release here after any other result would therefore be one too many. The identifier must match
  // the type of `out`, because the cast to void** drops all type checking.
  const HRESULT made = ComObjectOf<DocumentObject>::Create(IID_IDocument, reinterpret_cast<void**>(out), parsed);
  // A document object that could not be made never took the parsed document.
  if (made == E_OUTOFMEMORY) parsed->Release();
  return made;
}

}  // namespace

const DispatchTable& DocParserObjectTable() {
  using ToveldLib::IDocParser;
  static const TypeLibInterface& face = ToveldLibInterface(IID_IDocParser);
  static const DispatchTable table(
      IID_IDocParser, face.name, face.help,
      BindMembers(face, {Bind<&IDocParser::ParseFileFromMime>(), Bind<&IDocParser::ParseFile>(),
                         Bind<&IDocParser::ParseRemoteFile>(), Bind<&IDocParser::ReInitializeDocParsers>(),
                         Bind<&IDocParser::UnloadDLL>()}));
  return table;
}

void* DocParserObject::Face(REFIID iid) {
  if (iid == IID_IDocParser || iid == IID_IDispatch) return static_cast<ToveldLib::IDocParser*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

HRESULT DocParserObject::ParseFileFromMime(int16_t encoding, BSTR mimeType, BSTR fileName, int32_t language,
                                           ToveldLib::IDocument** document) {
  // Capturing by reference is enough because ParseInto calls the lambda before it returns. The
  // BSTR conversions happen inside it too, so a throw from them also becomes E_FAIL.
  return ParseInto(document, [&] {
    return DocParser::Instance().ParseDocument(encoding, BstrText(mimeType), BstrText(fileName), language);
  });
}

HRESULT DocParserObject::ParseFile(int16_t encoding, BSTR fileName, int32_t language, ToveldLib::IDocument** document) {
  // Same path as ParseFileFromMime, but the registry chooses the parser by the file name's
  // extension.
  return ParseInto(
      document, [&] { return DocParser::Instance().ParseDocumentByExtension(encoding, BstrText(fileName), language); });
}

HRESULT DocParserObject::ParseRemoteFile(int16_t, IDispatch*, int32_t, ToveldLib::IDocument** document) {
  // A null `document` is accepted here, where ParseInto would answer E_POINTER.
  if (document != nullptr) *document = nullptr;
  return S_OK;
}

HRESULT DocParserObject::ReInitializeDocParsers() {
  try {
    // Acts on the shared instance, so the reload is seen by other DocParser objects as well.
    DocParser::Instance().LoadParsers();
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT DocParserObject::UnloadDLL(BSTR dllName) {
  try {
    DocParser::Instance().UnloadParser(BstrText(dllName));
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace Toveld
