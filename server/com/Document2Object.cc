/*
 * Collects a client's words and attributes in a core document that Core() makes on demand.
 * Attribute and word members go through Core(), while the language and data length are also held
 * in the object, so they can be set and read before a core exists. HandOff passes the core to a
 * collection and, once it is accepted, forgets it; the next use then builds another from the same
 * stored language and length.
 */
#include "server/com/Document2Object.h"

#include "collections/documents/Document2.h"
#include "server/com/ComTime.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

namespace {

// A null BSTR counts as an empty string in automation, so the core is given a real pointer either
// way.
const char16_t* TextOf(BSTR text) { return text == nullptr ? u"" : text; }

// The bytes a one-dimensional array holds; 0 for any other array.
int64_t BytesIn(SAFEARRAY* array) {
  if (array == nullptr || array->cDims != 1) return 0;
  // Widened before multiplying, so a large array cannot wrap: 0x40000000 elements of 4 bytes give
  // 4294967296, where 32-bit arithmetic would give 0.
  return static_cast<int64_t>(array->rgsabound[0].cElements) * array->cbElements;
}

}  // namespace

const DispatchTable& Document2ObjectTable() {
  using ToveldLib::IDocument2;
  static const TypeLibInterface& face = ToveldLibInterface(IID_IDocument2);
  static const DispatchTable table(
      IID_IDocument2, face.name, face.help,
      BindMembers(face, {Bind<&IDocument2::get_Language>(), Bind<&IDocument2::put_Language>(),
                         Bind<&IDocument2::AddStringAttribute>(), Bind<&IDocument2::AddIntegerAttribute>(),
                         Bind<&IDocument2::AddTimeAttribute>(), Bind<&IDocument2::get_DataLength>(),
                         Bind<&IDocument2::put_DataLength>(), Bind<&IDocument2::AddWordOpaque>(),
                         Bind<&IDocument2::AddWord>()}));
  return table;
}

// IDocumentBase is a separate base with its own vtable, so it needs its own table, though one
// override serves both interfaces.
const DispatchTable& Document2ObjectBaseTable() {
  using ToveldLib::IDocumentBase;
  static const TypeLibInterface& face = ToveldLibInterface(IID_IDocumentBase);
  static const DispatchTable table(
      IID_IDocumentBase, face.name, face.help,
      BindMembers(face, {Bind<&IDocumentBase::get_Language>(), Bind<&IDocumentBase::put_Language>(),
                         Bind<&IDocumentBase::AddStringAttribute>(), Bind<&IDocumentBase::AddIntegerAttribute>(),
                         Bind<&IDocumentBase::AddTimeAttribute>()}));
  return table;
}

Document2Object::~Document2Object() {
  // Null when no member needed a core yet, or when a collection took the last one.
  if (document_ != nullptr) document_->Release();
}

void* Document2Object::Face(REFIID iid) {
  // IDispatch is reachable through two bases; clients asking for it get IDocument2's, which has
  // the full set of members.
  if (iid == IID_IDocument2 || iid == IID_IDispatch) return static_cast<ToveldLib::IDocument2*>(this);
  if (iid == IID_IDocumentBase) return static_cast<ToveldLib::IDocumentBase*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

Toveld::IDocument2& Document2Object::Core() {
  if (document_ == nullptr) {
    document_ = new Document2();
    // The core takes its data length here. With length 4 at the first word and 8 put later,
    // get_DataLength reads 8 while AddWordOpaque still checks against 4.
    document_->SetDataLength(dataLength_);
    document_->SetLanguage(language_);
  }
  return *document_;
}

HRESULT Document2Object::get_Language(int32_t* language) {
  if (language == nullptr) return E_POINTER;
  *language = language_;
  return S_OK;
}

HRESULT Document2Object::put_Language(int32_t language) {
  if (document_ != nullptr) document_->SetLanguage(language);
  // Narrowed to 16 bits, so 40000 reads back as -25536.
  language_ = static_cast<int16_t>(language);
  return S_OK;
}

HRESULT Document2Object::AddStringAttribute(BSTR name, BSTR value) {
  Core().AddStringAttribute(TextOf(name), TextOf(value));
  return S_OK;
}

HRESULT Document2Object::AddIntegerAttribute(BSTR name, int32_t value) {
  Core().AddIntegerAttribute(TextOf(name), value);
  return S_OK;
}

HRESULT Document2Object::AddTimeAttribute(BSTR name, double date) {
  Core().AddTimeAttribute(TextOf(name), DateToTime(date));
  return S_OK;
}

HRESULT Document2Object::get_DataLength(int32_t* length) {
  if (length == nullptr) return E_POINTER;
  *length = dataLength_;
  return S_OK;
}

HRESULT Document2Object::put_DataLength(int32_t length) {
  // Leaves an existing core alone; the new length reaches the next core that Core() makes.
  dataLength_ = static_cast<int16_t>(length);
  return S_OK;
}

HRESULT Document2Object::AddWordOpaque(BSTR word, SAFEARRAY* data) {
  // Fetched before the array is checked, so even a refused call makes the core and fixes its data
  // length.
  Toveld::IDocument2& core = Core();
  // With a core length of 8, three 4-byte elements (12 bytes) pass and one (4 bytes) is refused.
  // An array of several dimensions counts as 0 bytes, so it passes only if the length is not above
  // 0.
  if (data == nullptr || BytesIn(data) < core.GetDataLength()) return E_INVALIDARG;
  void* bytes = nullptr;
  const HRESULT accessed = SafeArrayAccessData(data, &bytes);
  if (FAILED(accessed)) return accessed;
  core.AddWord(TextOf(word), bytes);
  // Ends the lock taken by SafeArrayAccessData; `bytes` must not be used after this.
  SafeArrayUnaccessData(data);
  return S_OK;
}

HRESULT Document2Object::AddWord(BSTR word) {
  // The core supplies zeros of its own data length for missing data.
  Core().AddWord(TextOf(word), nullptr);
  return S_OK;
}

int32_t Document2Object::HandOff(const AddFunction& add) {
  // Core() makes an empty document if nothing was added, so `add` always gets one.
  const int32_t answer = add(&Core());
  // Dropped without Release, since the collection now owns it. On a refusal or a throw the pointer
  // stays, and the client can try again.
  if (answer == 0) document_ = nullptr;
  return answer;
}

}  // namespace Toveld
