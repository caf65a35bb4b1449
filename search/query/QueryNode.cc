#include "search/query/QueryNode.h"

#include <utility>

namespace Toveld {

QueryNode::QueryNode(int32_t type, int32_t parameter) : type(type), parameter(parameter) {}

QueryNode::QueryNode(int32_t type, Ref<QueryNode> child, int32_t parameter)
    : type(type), parameter(parameter) {
  children.push_back(std::move(child));
}

QueryNode::QueryNode(int32_t type, Ref<QueryNode> first, Ref<QueryNode> second, int32_t parameter)
    : type(type), parameter(parameter) {
  children.push_back(std::move(first));
  children.push_back(std::move(second));
}

QueryNode::~QueryNode() {
  // A child whose only reference is ours dies with us; move its children to
  // the work list first, so that dropping it frees one node and recurses no
  // further. A child still referenced elsewhere only loses one count.
  std::vector<Ref<QueryNode>> pending = std::move(children);
  while (!pending.empty()) {
    Ref<QueryNode> node = std::move(pending.back());
    pending.pop_back();
    if (node && node->ReferenceCount() == 1) {
      for (Ref<QueryNode>& child : node->children) pending.push_back(std::move(child));
      node->children.clear();
    }
  }
}

}  // namespace Toveld
