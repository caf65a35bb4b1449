/*
 * Builds a dispatch member's description after checking its declared parameters against the
 * function's, throwing logic_error on a mismatch.
 */
#include "platform/DispatchMember.h"

#include <stdexcept>
#include <string>

namespace Toveld::dispatch_detail {

DispatchMember MakeMember(const char16_t* name, MEMBERID id, INVOKEKIND kind, std::vector<DispatchParam> params,
                          const char16_t* help, MemberCall call, const bool* written, size_t arity) {
  const std::string where = "dispatch member " + std::to_string(id) + ": ";
  // Checked before the loop, which indexes `written` by the position in `params`.
  if (params.size() != arity) throw std::logic_error(where + "the parameter list does not match the function");
  for (size_t i = 0; i < params.size(); ++i) {
    // Any direction other than In must go with a true entry in `written`, and In with a false one.
    if ((params[i].direction != ParamDirection::In) != written[i]) {
      throw std::logic_error(where + "parameter " + std::to_string(i) + " has the wrong direction");
    }
  }
  // The count is taken before `params` is moved from.
  const FUNCDESC description = {id, kind, static_cast<int16_t>(params.size())};
  return DispatchMember{name, description, std::move(params), help, call};
}

}  // namespace Toveld::dispatch_detail
