// Document2Object (CDocument2): the COM class Document2, a word-list
// document a client fills (language, attributes, words each with the same
// number of bytes of opaque data) for a collection.
//
// It makes its core document at the first member that needs it (an
// attribute, a word, or the handoff to a collection), with the data length
// and language it has then. The DataLength put only changes the object's
// own value afterwards (the core keeps its length); the Language put
// changes both. Both values are kept in 16 bits, sign-extended when read.
// The words' data: AddWord gives zeros; AddWordOpaque copies the first
// bytes of its array and refuses (E_INVALIDARG, nothing stored) a missing
// array or one shorter than the core's data length. After a collection
// accepts the core document the object holds none again, so its next use
// starts an empty one; it releases a core document no collection took.
//
// Faces: IDocument2 (also IDispatch and IUnknown), IDocumentBase (the
// first five members), ISupportErrorInfo (S_OK for IDocument2 only). No
// error frame.
//
// Thread-safety: one client fills one document at a time.
#pragma once

#include <cstdint>

#include "index/DocumentInterfaces.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/DocumentFaces.h"
#include "server/com/DocumentHandoff.h"

namespace Toveld {

const DispatchTable& Document2ObjectTable();
const DispatchTable& Document2ObjectBaseTable();

class Document2Object : public DispatchImpl<ToveldLib::IDocument2, &Document2ObjectTable>,
                        public DispatchImpl<ToveldLib::IDocumentBase, &Document2ObjectBaseTable>,
                        public SupportsErrorInfoFor<IID_IDocument2>,
                        public DocumentHandoff {
 public:
  using PrimaryInterface = ToveldLib::IDocument2;

  void* Face(REFIID iid);

  HRESULT get_Language(int32_t* language) override;
  HRESULT put_Language(int32_t language) override;
  HRESULT AddStringAttribute(BSTR name, BSTR value) override;
  HRESULT AddIntegerAttribute(BSTR name, int32_t value) override;
  HRESULT AddTimeAttribute(BSTR name, double date) override;
  HRESULT get_DataLength(int32_t* length) override;
  HRESULT put_DataLength(int32_t length) override;
  HRESULT AddWordOpaque(BSTR word, SAFEARRAY* data) override;
  HRESULT AddWord(BSTR word) override;

  int32_t HandOff(const AddFunction& add) override;

 protected:
  Document2Object() = default;
  ~Document2Object();

 private:
  // The core document, made now when there is none.
  Toveld::IDocument2& Core();

  Toveld::IDocument2* document_ = nullptr;
  int16_t language_ = 0;
  int16_t dataLength_ = 0;
};

}  // namespace Toveld
