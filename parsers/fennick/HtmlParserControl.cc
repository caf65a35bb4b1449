/*
 * Passes what the parser reports on to the caller's outputs, dropping a report whose output is
 * null.
 */
#include "parsers/fennick/HtmlParserControl.h"

namespace Toveld {

// The cast matters: with two base classes, the void pointer must hold the address of the
// IHtmlParserControl part.
void HtmlParserControl::GetInterface(const InterfaceIdentifier& id, void** object) {
  *object = id == IID_IHtmlParserControl ? static_cast<IHtmlParserControl*>(this) : nullptr;
}

void HtmlParserControl::SetFollow(bool follow) {
  if (follow_) *follow_ = follow;
}

void HtmlParserControl::SetIndex(bool index) {
  if (index_) *index_ = index;
}

void HtmlParserControl::SetBaseUrl(const char* url) {
  if (baseUrl_) baseUrl_->Assign(url);
}

void HtmlParserControl::AddLink(const char* url) {
  if (links_) links_->Add(url);
}

}  // namespace Toveld
