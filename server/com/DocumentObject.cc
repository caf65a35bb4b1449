/*
 * Lets a client fill or read one core text document, passing calls straight to it. The object
 * keeps no copy of language, attributes or text, so what it reports is what the current core
 * holds. The constructor and HandOff together keep document_ non-null, which is why the other
 * members use it unchecked. HandOff swaps in an empty core after an acceptance, and nothing set
 * earlier carries over to it.
 */
#include "server/com/DocumentObject.h"

#include "collections/documents/Document.h"
#include "server/com/ComTime.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

namespace {

// Turns a null BSTR into an empty string, as automation treats the two alike.
const char16_t* TextOf(BSTR text) { return text == nullptr ? u"" : text; }

}  // namespace

const DispatchTable& DocumentObjectTable() {
  using ToveldLib::IDocument;
  static const TypeLibInterface& face = ToveldLibInterface(IID_IDocument);
  static const DispatchTable table(
      IID_IDocument, face.name, face.help,
      BindMembers(face, {Bind<&IDocument::get_Language>(), Bind<&IDocument::put_Language>(),
                         Bind<&IDocument::AddStringAttribute>(), Bind<&IDocument::AddIntegerAttribute>(),
                         Bind<&IDocument::AddTimeAttribute>(), Bind<&IDocument::get_Text>(),
                         Bind<&IDocument::put_Text>()}));
  return table;
}

// A second table for the IDocumentBase vtable; its five members run the same overrides as
// IDocument's.
const DispatchTable& DocumentObjectBaseTable() {
  using ToveldLib::IDocumentBase;
  static const TypeLibInterface& face = ToveldLibInterface(IID_IDocumentBase);
  static const DispatchTable table(
      IID_IDocumentBase, face.name, face.help,
      BindMembers(face, {Bind<&IDocumentBase::get_Language>(), Bind<&IDocumentBase::put_Language>(),
                         Bind<&IDocumentBase::AddStringAttribute>(), Bind<&IDocumentBase::AddIntegerAttribute>(),
                         Bind<&IDocumentBase::AddTimeAttribute>()}));
  return table;
}

// Takes over the caller's reference to `parsed` without adding one, so the caller must not release
// it after construction.
DocumentObject::DocumentObject(Toveld::IDocument* parsed) : document_(parsed != nullptr ? parsed : new Document()) {}

DocumentObject::~DocumentObject() { document_->Release(); }

void* DocumentObject::Face(REFIID iid) {
  // Both document interfaces derive from IDispatch, so the choice has to be explicit; IDocument is
  // the one with the text members.
  if (iid == IID_IDocument || iid == IID_IDispatch) return static_cast<ToveldLib::IDocument*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  if (iid == IID_IDocumentBase) return static_cast<ToveldLib::IDocumentBase*>(this);
  return nullptr;
}

HRESULT DocumentObject::get_Language(int32_t* language) {
  if (language == nullptr) return E_POINTER;
  *language = document_->GetLanguage();
  return S_OK;
}

HRESULT DocumentObject::put_Language(int32_t language) {
  document_->SetLanguage(language);
  return S_OK;
}

HRESULT DocumentObject::AddStringAttribute(BSTR name, BSTR value) {
  document_->AddStringAttribute(TextOf(name), TextOf(value));
  return S_OK;
}

HRESULT DocumentObject::AddIntegerAttribute(BSTR name, int32_t value) {
  document_->AddIntegerAttribute(TextOf(name), value);
  return S_OK;
}

HRESULT DocumentObject::AddTimeAttribute(BSTR name, double date) {
  document_->AddTimeAttribute(TextOf(name), DateToTime(date));
  return S_OK;
}

HRESULT DocumentObject::get_Text(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = SysAllocString(document_->GetText());
  return *text == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT DocumentObject::put_Text(BSTR text) {
  document_->SetText(TextOf(text));
  return S_OK;
}

int32_t DocumentObject::HandOff(const AddFunction& add) {
  // Made before the handoff on purpose. If this allocation throws, the collection has not yet seen
  // the document; made afterwards, a failure would leave document_ pointing at a core the
  // collection owns.
  Toveld::IDocument* fresh = new Document();
  int32_t answer;
  try {
    answer = add(document_);
  } catch (...) {
    // The old core stays in place after a throw, so the spare is released before the exception
    // goes on.
    fresh->Release();
    throw;
  }
  if (answer == 0) {
    // The old pointer is overwritten without Release because the collection owns that document
    // now.
    document_ = fresh;
  } else {
    // Refused: the object keeps its filled document for another try, and the spare goes.
    fresh->Release();
  }
  return answer;
}

}  // namespace Toveld
