// ServerObject (CServer): the COM class Server, which lists the crawler
// types the server offers as a recordset of "Name" (adBSTR) and "ID"
// (adInteger, each id as VT_I2), in ascending id. One object per process
// (SingletonFactory). Failures follow the member frame (MemberFrame.h)
// with the source "Toveld.Server.1".
#pragma once

#include "platform/com/DispatchImpl.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/ServerFaces.h"

namespace Toveld {

const DispatchTable& ServerObjectTable();

class ServerObject : public DispatchImpl<ToveldLib::IServer, &ServerObjectTable>,
                     public SupportsErrorInfoFor<IID_IServer> {
 public:
  using PrimaryInterface = ToveldLib::IServer;

  void* Face(REFIID iid);

  HRESULT get_AvailableCrawlers(Recordset** crawlers) override;

 protected:
  ServerObject() = default;
  ~ServerObject() = default;
};

}  // namespace Toveld
