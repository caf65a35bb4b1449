// FilterScript: what this filter library makes of one file: the chunks its
// filter hands out, and, when the file is a structured storage, the
// storage's summary properties.
//
// A plain-text file (its name ends with ".txt", any case) is one text
// chunk with the file's UTF-8 text. A script file is a text file whose
// first line is "IFILTER SCRIPT"; each further line is one directive
// (blank lines and lines starting with '#' are skipped):
//
//   storage                      the file opens as a structured storage
//   init CODE                    the filter's Init answers CODE
//   text TEXT                    a text chunk
//   value PID TYPE TEXT          a value chunk: property PID of the summary
//                                information set
//   chunk CODE                   GetChunk answers CODE at this point
//   throw                        GetChunk throws at this point
//   property PID TYPE TEXT       a summary property of the storage
//   summary CODE                 opening the storage's summary set answers
//                                CODE
//
// CODE is a number (decimal, or hexadecimal after "0x"), read as a 32-bit
// result code. TYPE is "lpstr", "lpwstr", "bstr" or "i4" (TEXT then is a
// decimal number). TEXT runs to the end of the line, UTF-8, with the
// escapes \n, \r, \t, \\ and \uXXXX (one UTF-16 unit).
//
// Thread-safety: immutable once loaded; shared by the objects made of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/HResult.h"
#include "platform/filtering/PropVariant.h"
#include "platform/filtering/PropertySpec.h"

namespace Toveld {

// A typed value of a value chunk or a property.
struct ScriptValue {
  VARTYPE type = VT_EMPTY;
  std::u16string text;  // the string types
  int32_t number = 0;   // VT_I4

  // A new PROPVARIANT holding a copy of the value, its strings allocated
  // as PropVariantClear frees them. False when memory runs out.
  bool CopyTo(PROPVARIANT& out) const;
};

struct FilterStep {
  enum class Kind { Text, Value, Code, Throw };
  Kind kind = Kind::Text;
  std::u16string text;  // Text
  PROPID property = 0;  // Value
  ScriptValue value;    // Value
  HRESULT code = S_OK;  // Code
};

struct ScriptProperty {
  PROPID id = 0;
  ScriptValue value;
};

struct FilterScript {
  bool storage = false;
  HRESULT init = S_OK;
  std::vector<FilterStep> steps;
  HRESULT summaryOpen = S_OK;
  std::vector<ScriptProperty> properties;

  // The script of the file at the 8-bit `path`; null when the file cannot
  // be read or is neither a plain-text file nor a valid script.
  static std::shared_ptr<const FilterScript> Load(const std::string& path);
};

}  // namespace Toveld
