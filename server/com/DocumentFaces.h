// DocumentFaces: the C++ form of ToveldLib's interfaces IDocumentBase,
// IDocument, IDocument2 and IDocParser, their members in the library's
// vtable order. They are the client's faces; the core documents the index
// takes are Toveld::IDocumentBase and its kin (index/DocumentInterfaces.h).
#pragma once

#include <cstdint>

#include "platform/automation/Bstr.h"
#include "platform/automation/SafeArray.h"
#include "platform/com/Dispatch.h"

namespace Toveld::ToveldLib {

// Declares abstract interfaces that COM clients call by vtable position, so moving, inserting or
// removing a member breaks callers already built against them. The two fuller document interfaces
// repeat the five base members instead of deriving from IDocumentBase; an object offering both
// inherits both and implements the shared members once. Results come back through out pointers,
// with the HRESULT telling success. The destructors are protected and not virtual: they add no
// vtable slot, and clients end an object's life through Release.
class IDocumentBase : public IDispatch {
 public:
  virtual HRESULT get_Language(int32_t* language) = 0;
  virtual HRESULT put_Language(int32_t language) = 0;
  virtual HRESULT AddStringAttribute(BSTR name, BSTR value) = 0;
  virtual HRESULT AddIntegerAttribute(BSTR name, int32_t value) = 0;
  virtual HRESULT AddTimeAttribute(BSTR name, double date) = 0;

 protected:
  ~IDocumentBase() = default;
};

// Not convertible to IDocumentBase by a cast; a client has to query for that interface.
class IDocument : public IDispatch {
 public:
  virtual HRESULT get_Language(int32_t* language) = 0;
  virtual HRESULT put_Language(int32_t language) = 0;
  virtual HRESULT AddStringAttribute(BSTR name, BSTR value) = 0;
  virtual HRESULT AddIntegerAttribute(BSTR name, int32_t value) = 0;
  virtual HRESULT AddTimeAttribute(BSTR name, double date) = 0;
  // The caller owns the returned string and frees it with SysFreeString.
  virtual HRESULT get_Text(BSTR* text) = 0;
  virtual HRESULT put_Text(BSTR text) = 0;

 protected:
  ~IDocument() = default;
};

class IDocument2 : public IDispatch {
 public:
  virtual HRESULT get_Language(int32_t* language) = 0;
  virtual HRESULT put_Language(int32_t language) = 0;
  virtual HRESULT AddStringAttribute(BSTR name, BSTR value) = 0;
  virtual HRESULT AddIntegerAttribute(BSTR name, int32_t value) = 0;
  virtual HRESULT AddTimeAttribute(BSTR name, double date) = 0;
  virtual HRESULT get_DataLength(int32_t* length) = 0;
  virtual HRESULT put_DataLength(int32_t length) = 0;
  // `data` is raw bytes for the word, whatever the array's element type; Document2Object measures
  // it as element count times element size.
  virtual HRESULT AddWordOpaque(BSTR word, SAFEARRAY* data) = 0;
  virtual HRESULT AddWord(BSTR word) = 0;

 protected:
  ~IDocument2() = default;
};

class IDocParser : public IDispatch {
 public:
  virtual HRESULT ParseFileFromMime(int16_t encoding, BSTR mimeType, BSTR fileName, int32_t language,
                                    IDocument** document) = 0;
  virtual HRESULT ParseFile(int16_t encoding, BSTR fileName, int32_t language, IDocument** document) = 0;
  // DocParserObject answers S_OK with a null document, so a caller must test the pointer as well
  // as the HRESULT.
  virtual HRESULT ParseRemoteFile(int16_t encoding, IDispatch* remoteFile, int32_t language,
                                  IDocument** document) = 0;
  virtual HRESULT ReInitializeDocParsers() = 0;
  virtual HRESULT UnloadDLL(BSTR dllName) = 0;

 protected:
  ~IDocParser() = default;
};

}  // namespace Toveld::ToveldLib
