/*
 * Applies the ownership rules of a record by walking a table of field kinds and offsets. Create
 * checks the table against the record size, and afterwards the description is read-only apart from
 * its atomic reference count. RecordClear and RecordCopy act on string and array fields alone;
 * other fields are handled as plain bytes. RecordCopy leans on RecordClear both to empty the
 * target and to undo a copy that fails midway.
 */
#include "platform/automation/TableRecordInfo.h"

#include <cstring>
#include <new>

#include "platform/automation/Bstr.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/Variant.h"

namespace Toveld {
namespace {

size_t FieldSize(RecordFieldKind kind) {
  switch (kind) {
    case RecordFieldKind::Bstr: return sizeof(BSTR);
    case RecordFieldKind::Long: return sizeof(int32_t);
    case RecordFieldKind::Short: return sizeof(int16_t);
    case RecordFieldKind::Bool: return sizeof(VARIANT_BOOL);
    case RecordFieldKind::Double: return sizeof(double);
    case RecordFieldKind::SafeArray: return sizeof(SAFEARRAY*);
  }
  // Reached only for a value that is not one of the enumerators.
  return 0;
}

template <typename T>
T& FieldAt(void* record, const RecordField& field) {
  return *reinterpret_cast<T*>(static_cast<char*>(record) + field.offset);
}

template <typename T>
const T& FieldAt(const void* record, const RecordField& field) {
  return *reinterpret_cast<const T*>(static_cast<const char*>(record) + field.offset);
}

}  // namespace

TableRecordInfo::TableRecordInfo(const GUID& guid, uint32_t size, std::vector<RecordField> fields)
    : guid_(guid), size_(size), fields_(std::move(fields)) {}

HRESULT TableRecordInfo::Create(const GUID& guid, uint32_t size, const std::vector<RecordField>& fields,
                                IRecordInfo** out) {
  *out = nullptr;
  for (const RecordField& field : fields) {
    // FieldAt does no bounds check of its own, so a field must end within the record: with 8-byte
    // pointers and a size of 16, a Bstr at offset 8 fits and one at 12 is refused.
    if (field.offset + FieldSize(field.kind) > size) return E_INVALIDARG;
  }
  // Both the object and its copies of the field table may throw; `*out` is then still null,
  // because the assignment never happens.
  try {
    *out = new TableRecordInfo(guid, size, fields);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TableRecordInfo::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IRecordInfo) {
    AddRef();
    *object = static_cast<IRecordInfo*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

uint32_t TableRecordInfo::AddRef() { return ++references_; }

uint32_t TableRecordInfo::Release() {
  // The decision uses the value returned by the atomic decrement. Reading the counter again could
  // let two threads both see 0.
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT TableRecordInfo::RecordInit(void* record) {
  // Frees nothing, so it suits raw memory; a record already in use goes through RecordClear.
  std::memset(record, 0, size_);
  return S_OK;
}

HRESULT TableRecordInfo::RecordClear(void* record) {
  for (const RecordField& field : fields_) {
    if (field.kind == RecordFieldKind::Bstr) {
      // The field must hold null or an owned string, so memory that was never initialised must not
      // be passed in.
      SysFreeString(FieldAt<BSTR>(record, field));
    } else if (field.kind == RecordFieldKind::SafeArray) {
      SafeArrayDestroy(FieldAt<SAFEARRAY*>(record, field));
    }
  }
  std::memset(record, 0, size_);
  return S_OK;
}

HRESULT TableRecordInfo::RecordCopy(const void* source, void* target) {
  // The target must already be an initialised record, since its old fields are freed here.
  RecordClear(target);
  // Brings over the plain fields in one step. The string and array pointers it also copies still
  // belong to the source and are nulled before anything can fail.
  std::memcpy(target, source, size_);
  // Replace the borrowed pointers by copies of their own; until each is
  // copied a field holds null so that a failure can clear the record.
  for (const RecordField& field : fields_) {
    if (field.kind == RecordFieldKind::Bstr) FieldAt<BSTR>(target, field) = nullptr;
    if (field.kind == RecordFieldKind::SafeArray) FieldAt<SAFEARRAY*>(target, field) = nullptr;
  }
  for (const RecordField& field : fields_) {
    if (field.kind == RecordFieldKind::Bstr) {
      const BSTR text = FieldAt<BSTR>(source, field);
      // The target field is already null, which is the right copy of a null string.
      if (text == nullptr) continue;
      BSTR copy = SysAllocStringLen(text, SysStringLen(text));
      if (copy == nullptr) {
        // Frees the duplicates made so far; fields not reached are null, so nothing of the source
        // is freed.
        RecordClear(target);
        return E_OUTOFMEMORY;
      }
      FieldAt<BSTR>(target, field) = copy;
    } else if (field.kind == RecordFieldKind::SafeArray) {
      const HRESULT result = SafeArrayCopy(FieldAt<SAFEARRAY*>(source, field), &FieldAt<SAFEARRAY*>(target, field));
      if (FAILED(result)) {
        RecordClear(target);
        return result;
      }
    }
  }
  return S_OK;
}

HRESULT TableRecordInfo::GetSize(uint32_t* size) {
  *size = size_;
  return S_OK;
}

HRESULT TableRecordInfo::GetGuid(GUID* guid) {
  *guid = guid_;
  return S_OK;
}

}  // namespace Toveld
