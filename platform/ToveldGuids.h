// ToveldGuids: the GUIDs this system chooses for itself, fixed once for all
// builds (they never change, or clients built against them break).
//
// The test GUIDs name the interface, class, record and library with which
// the tests of the COM runtime exercise it; the server never registers
// them.
#pragma once

#include "platform/Guid.h"

namespace Toveld {

// {7BDD1E2A-97B2-4418-835F-054704E7BD9F}: the tests' type library.
inline constexpr GUID LIBID_ToveldTestLib = {0x7BDD1E2A, 0x97B2, 0x4418,
                                             {0x83, 0x5F, 0x05, 0x47, 0x04, 0xE7, 0xBD, 0x9F}};
// {AD0DA9DC-2B18-450C-96BE-8253CA070A7C}: the tests' dual interface.
inline constexpr IID IID_ITestWidget = {0xAD0DA9DC, 0x2B18, 0x450C, {0x96, 0xBE, 0x82, 0x53, 0xCA, 0x07, 0x0A, 0x7C}};
// {6BC3F2FE-FA3B-4066-967B-94FBC8E3BD9A}: the tests' class.
inline constexpr CLSID CLSID_TestWidget = {0x6BC3F2FE, 0xFA3B, 0x4066,
                                           {0x96, 0x7B, 0x94, 0xFB, 0xC8, 0xE3, 0xBD, 0x9A}};
// {E7E8E27E-0FFF-4A27-A368-9671135C103F}: a class the tests never register.
inline constexpr CLSID CLSID_TestUnregistered = {0xE7E8E27E, 0x0FFF, 0x4A27,
                                                 {0xA3, 0x68, 0x96, 0x71, 0x13, 0x5C, 0x10, 0x3F}};
// {726BE844-7585-402F-8B31-EDCBB2B7FBB7}: the tests' record.
inline constexpr GUID GUID_TestPair = {0x726BE844, 0x7585, 0x402F, {0x8B, 0x31, 0xED, 0xCB, 0xB2, 0xB7, 0xFB, 0xB7}};

}  // namespace Toveld
