/*
 * Answers its one property by asking the process-wide crawler manager for name and id pairs and
 * turning them into a recordset, all inside RunMember, which is given the interface id and source
 * name.
 */
#include "server/com/ServerObject.h"

#include "crawlers/CrawlerManager.h"
#include "server/com/MemberFrame.h"
#include "server/com/Recordsets.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

namespace {
constexpr char16_t kSource[] = u"Toveld.Server.1";
}

const DispatchTable& ServerObjectTable() {
  static const TypeLibInterface& face = ToveldLibInterface(IID_IServer);
  static const DispatchTable table(IID_IServer, face.name, face.help,
                                   BindMembers(face, {Bind<&ToveldLib::IServer::get_AvailableCrawlers>()}));
  return table;
}

void* ServerObject::Face(REFIID iid) {
  if (iid == IID_IServer || iid == IID_IDispatch) return static_cast<ToveldLib::IServer*>(this);
  // ISupportErrorInfo comes from a different base than IServer, so it needs its own cast to reach
  // the right vtable.
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

HRESULT ServerObject::get_AvailableCrawlers(Recordset** crawlers) {
  if (crawlers == nullptr) return E_POINTER;
  *crawlers = nullptr;
  // The out pointer is already null, so a failure before the recordset is made leaves nothing to
  // release.
  return RunMember(IID_IServer, kSource, [&] {
    std::vector<NameIdPair> types;
    CrawlerManager::Instance().GetAvailableCrawlers(types);
    std::vector<std::vector<ListCell>> rows;
    // Cell order must match the column list below: name, then id.
    for (const NameIdPair& type : types) rows.push_back({type.name, type.id});
    RecordsetOfList({{"Name", VT_BSTR}, {"ID", VT_I2}}, rows, crawlers);
    return S_OK;
  });
}

}  // namespace Toveld
