// PropertySpec: how a property is named: by number (PROPID) or by name
// within a property set (FMTID), and the set's own identifiers for the
// summary information of a document.
#pragma once

#include <cstdint>

#include "platform/Guid.h"

namespace Toveld {

using PROPID = uint32_t;

// PROPSPEC::ulKind.
inline constexpr uint32_t PRSPEC_LPWSTR = 0;
inline constexpr uint32_t PRSPEC_PROPID = 1;

// A property by number or by name (the name is the caller's).
struct PROPSPEC {
  uint32_t ulKind;
  union {
    PROPID propid;
    char16_t* lpwstr;
  };
};

// A property within a property set.
struct FULLPROPSPEC {
  GUID guidPropSet;
  PROPSPEC psProperty;
};

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}: a document's summary information.
inline constexpr FMTID FMTID_SummaryInformation = {
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};

// Properties of FMTID_SummaryInformation.
inline constexpr PROPID PIDSI_TITLE = 2;
inline constexpr PROPID PIDSI_SUBJECT = 3;
inline constexpr PROPID PIDSI_AUTHOR = 4;
inline constexpr PROPID PIDSI_KEYWORDS = 5;
inline constexpr PROPID PIDSI_COMMENTS = 6;
inline constexpr PROPID PIDSI_TEMPLATE = 7;
inline constexpr PROPID PIDSI_LASTAUTHOR = 8;
inline constexpr PROPID PIDSI_REVNUMBER = 9;

// {B725F130-47EF-101A-A5F1-02608C9EEBAC}: the storage properties, among
// them a document's contents.
inline constexpr FMTID PSGUID_STORAGE = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
inline constexpr PROPID PID_STG_CONTENTS = 19;

}  // namespace Toveld
