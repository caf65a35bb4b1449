// DocParserObject (CDocParser): the COM class DocParser, the client's face
// of the process's document-parser registry (DocParser::Instance): it
// parses a file into a new document object (DocumentObject), reloads the
// registry and unloads a parser library.
//
// A parse that yields no document (no parser for the type or extension, a
// parser that fails) gives E_FAIL and no document; the reason goes to the
// calling thread's log, if it has one. ParseRemoteFile is kept for old
// clients: S_OK and a null document. No error frame; nothing is thrown.
//
// Faces: IDocParser (also IDispatch and IUnknown), ISupportErrorInfo
// (S_OK for IDocParser). Thread-safety: any thread; the registry locks its
// own tables.
#pragma once

#include "platform/com/DispatchImpl.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/DocumentFaces.h"

namespace Toveld {

const DispatchTable& DocParserObjectTable();

class DocParserObject : public DispatchImpl<ToveldLib::IDocParser, &DocParserObjectTable>,
                        public SupportsErrorInfoFor<IID_IDocParser> {
 public:
  using PrimaryInterface = ToveldLib::IDocParser;

  void* Face(REFIID iid);

  HRESULT ParseFileFromMime(int16_t encoding, BSTR mimeType, BSTR fileName, int32_t language,
                            ToveldLib::IDocument** document) override;
  HRESULT ParseFile(int16_t encoding, BSTR fileName, int32_t language, ToveldLib::IDocument** document) override;
  HRESULT ParseRemoteFile(int16_t encoding, IDispatch* remoteFile, int32_t language,
                          ToveldLib::IDocument** document) override;
  HRESULT ReInitializeDocParsers() override;
  HRESULT UnloadDLL(BSTR dllName) override;

 protected:
  DocParserObject() = default;
  ~DocParserObject() = default;
};

}  // namespace Toveld
