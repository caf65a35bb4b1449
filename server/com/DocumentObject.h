// DocumentObject (CDocument): the COM class document, a text document a
// client fills (language, attributes, text) for a collection, or that a
// DocParser object hands back parsed. It always holds one core text
// document: a fresh empty one from construction, or the one it is made
// with; it releases it when destroyed unless a collection took it
// (DocumentHandoff), after which it holds a fresh one.
//
// Faces: IDocument (also IDispatch and IUnknown), ISupportErrorInfo (S_OK
// for IDocument only) and IDocumentBase, whose members are IDocument's
// first five. The members have no error frame: E_POINTER for a null out
// pointer, E_OUTOFMEMORY when the text cannot be returned, S_OK else.
//
// Thread-safety: one client fills one document at a time.
#pragma once

#include "index/DocumentInterfaces.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/DocumentFaces.h"
#include "server/com/DocumentHandoff.h"

namespace Toveld {

const DispatchTable& DocumentObjectTable();
const DispatchTable& DocumentObjectBaseTable();

class DocumentObject : public DispatchImpl<ToveldLib::IDocument, &DocumentObjectTable>,
                       public DispatchImpl<ToveldLib::IDocumentBase, &DocumentObjectBaseTable>,
                       public SupportsErrorInfoFor<IID_IDocument>,
                       public DocumentHandoff {
 public:
  using PrimaryInterface = ToveldLib::IDocument;

  void* Face(REFIID iid);

  HRESULT get_Language(int32_t* language) override;
  HRESULT put_Language(int32_t language) override;
  HRESULT AddStringAttribute(BSTR name, BSTR value) override;
  HRESULT AddIntegerAttribute(BSTR name, int32_t value) override;
  HRESULT AddTimeAttribute(BSTR name, double date) override;
  HRESULT get_Text(BSTR* text) override;
  HRESULT put_Text(BSTR text) override;

  int32_t HandOff(const AddFunction& add) override;

  // The core document it holds now, lent for one call (it stays the
  // object's).
  Toveld::IDocument* CoreDocument() const { return document_; }

 protected:
  // Holds `parsed` (which it owns from now on), or a fresh core document.
  explicit DocumentObject(Toveld::IDocument* parsed = nullptr);
  ~DocumentObject();

 private:
  Toveld::IDocument* document_;
};

}  // namespace Toveld
