/*
 * Builds one registrar script from a library's description and uses it both to write and to remove
 * the registry keys, so the two operations name the same keys. Registration runs the script and
 * then registers the record descriptions; removal drops the descriptions first and then the keys.
 * LoadRegisteredRecords writes no key: it checks for the version key and repeats only the record
 * step.
 */
#include "server/typelib/TypeLibraryRegistration.h"

#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/GuidText.h"
#include "platform/com/RecordInfoRegistry.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// The marshallers of OLE Automation: of dual interfaces (PSOAInterface) and
// of dispatch interfaces (PSDispatch).
constexpr char kDualMarshaller[] = "{00020424-0000-0000-C000-000000000046}";
constexpr char kDispatchMarshaller[] = "{00020420-0000-0000-C000-000000000046}";

// The same text, "1.0" for major 1 and minor 0, names the version key, fills each interface's
// Version value and forms the path LoadRegisteredRecords opens, so its format must change for all
// three together.
std::string VersionOf(const TypeLibrary& library) {
  return std::to_string(library.major) + "." + std::to_string(library.minor);
}

// A value with an empty name is the key's default value.
std::vector<RegistrarValue> DefaultValue(std::string text) { return {{"", std::move(text)}}; }

RegistrarKey InterfaceKey(const TypeLibrary& library, const TypeLibInterface& face) {
  return {StringFromGuid(*face.iid),
          RegistrarKeyKind::kForceRemove,
          DefaultValue(ToUtf8String(face.name)),
          {{"ProxyStubClsid32", RegistrarKeyKind::kNormal,
            DefaultValue(face.dual ? kDualMarshaller : kDispatchMarshaller), {}},
           {"TypeLib",
            RegistrarKeyKind::kNormal,
            {{"", StringFromGuid(*library.libid)}, {"Version", VersionOf(library)}},
            {}}}};
}

HRESULT RegisterRecords(const TypeLibrary& library) {
  // Stops at the first failure and leaves earlier records registered; a library without records
  // gives S_OK.
  for (const TypeLibRecord* record : library.records) {
    // Declared inside the loop so that this function's reference is released on each pass, early
    // return included.
    ComPtr<IRecordInfo> info;
    HRESULT status = CreateRecordInfo(*record, info.Out());
    if (SUCCEEDED(status)) status = RegisterRecordInfo(*library.libid, library.major, library.minor, info.get());
    if (FAILED(status)) return status;
  }
  return S_OK;
}

}  // namespace

std::vector<RegistrarKey> TypeLibraryScript(const TypeLibrary& library) {
  // Only the version key is replaced whole. The {LIBID} key above it is kNormal, because other
  // versions of the library may have their keys beside this one.
  RegistrarKey version{VersionOf(library),
                       RegistrarKeyKind::kForceRemove,
                       DefaultValue(ToUtf8String(library.help)),
                       {{"FLAGS", RegistrarKeyKind::kNormal, DefaultValue("0"), {}},
                        {"0",
                         RegistrarKeyKind::kNormal,
                         {},
                         {{"win32", RegistrarKeyKind::kNormal, DefaultValue("%MODULE%"), {}}}}}};
  RegistrarKey interfaces{"Interface", RegistrarKeyKind::kNoRemove, {}, {}};
  // Event interfaces get the same keys as the dual ones; InterfaceKey tells them apart by the dual
  // flag alone.
  for (const auto* faces : {&library.interfaces, &library.events}) {
    for (const TypeLibInterface* face : *faces) interfaces.subKeys.push_back(InterfaceKey(library, *face));
  }
  return {
      {"TypeLib",
       RegistrarKeyKind::kNoRemove,
       {},
       {{StringFromGuid(*library.libid), RegistrarKeyKind::kNormal, {}, {std::move(version)}}}},
      std::move(interfaces),
  };
}

HRESULT RegisterTypeLib(const TypeLibrary& library, const RegistryKey& classesRoot,
                        const RegistrarReplacements& replacements) {
  const int32_t written = RegisterScript(classesRoot, TypeLibraryScript(library), replacements);
  // Records are registered only after the keys are written. If they then fail, the keys remain.
  if (written != ERROR_SUCCESS) return HResultFromWin32(written);
  return RegisterRecords(library);
}

HRESULT UnRegisterTypeLib(const TypeLibrary& library, const RegistryKey& classesRoot,
                          const RegistrarReplacements& replacements) {
  // No result is checked here, so the keys are removed even if this process never registered the
  // descriptions.
  for (const TypeLibRecord* record : library.records) {
    UnregisterRecordInfo(*library.libid, library.major, library.minor, *record->guid);
  }
  return HResultFromWin32(UnregisterScript(classesRoot, TypeLibraryScript(library), replacements));
}

HRESULT LoadRegisteredRecords(const TypeLibrary& library, const RegistryKey& classesRoot) {
  RegistryKey version;
  const std::string path = "TypeLib\\" + StringFromGuid(*library.libid) + "\\" + VersionOf(library);
  // The key is opened only to see whether it exists. Every failure to open it, denied access
  // included, gives the same code.
  if (version.Open(classesRoot, path, kKeyRead) != ERROR_SUCCESS) return TYPE_E_LIBNOTREGISTERED;
  return RegisterRecords(library);
}

}  // namespace Toveld
