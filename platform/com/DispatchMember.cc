/*
 * Builds dispatch members and checks them against the functions they call. Describe makes a member
 * without a call; MakeMember checks the parameters, uses Describe and then sets the call.
 * BindMember sends an existing row through MakeMember, so a mismatch there throws std::logic_error
 * too.
 */
#include "platform/com/DispatchMember.h"

#include <stdexcept>
#include <string>

namespace Toveld::dispatch_detail {

DispatchMember MakeMember(const char16_t* name, MEMBERID id, INVOKEKIND kind, std::vector<DispatchParam> params,
                          const char16_t* help, MemberCall call, const bool* written, size_t arity) {
  const std::string where = "dispatch member " + std::to_string(id) + ": ";
  // Comes before the loop, which reads `written` up to params.size() and relies on that being the
  // arity.
  if (params.size() != arity) throw std::logic_error(where + "the parameter list does not match the function");
  for (size_t i = 0; i < params.size(); ++i) {
    // An In parameter must have `written` false, and one of any other direction must have it true.
    if ((params[i].direction != ParamDirection::In) != written[i]) {
      throw std::logic_error(where + "parameter " + std::to_string(i) + " has the wrong direction");
    }
  }
  DispatchMember member = Describe(name, id, kind, std::move(params), help);
  member.call = call;
  return member;
}

}  // namespace Toveld::dispatch_detail

namespace Toveld {

DispatchMember Describe(const char16_t* name, MEMBERID id, INVOKEKIND kind, std::vector<DispatchParam> params,
                        const char16_t* help) {
  int16_t optional = 0;
  for (const DispatchParam& param : params) optional += param.optional ? 1 : 0;
  const FUNCDESC description = {id, kind, static_cast<int16_t>(params.size()), optional};
  return DispatchMember{name, description, std::move(params), help, nullptr};
}

DispatchMember BindMember(const DispatchMember& row, const MemberBinding& binding) {
  return dispatch_detail::MakeMember(row.name, row.description.memid, row.description.invkind, row.params, row.help,
                                     binding.call, binding.written, binding.arity);
}

}  // namespace Toveld
