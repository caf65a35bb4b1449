// ServerIdentity: the names under which the server is known on the machine.
#pragma once

namespace Toveld {

// The service's name, its display name and its event source.
inline constexpr char kServiceName[] = "Toveld Brevora Server";

// The application's AppID, braced, as registry keys and values spell it.
inline constexpr char kAppId[] = "{5D3A8C2E-7B41-4F96-A0E3-2C9B71D4E685}";

}  // namespace Toveld
