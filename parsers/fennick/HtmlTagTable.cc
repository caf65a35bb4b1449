/*
 * Maps a tag's name to the HTMLParser member function that handles it. Find lower-cases the key
 * into a small local buffer, searches the sorted array by halves and returns the entry, whose
 * handler the parser can then run on itself. Opening and closing forms are separate entries: "p"
 * and "/p" share OnBlock, while "pre" and "/pre" have a handler each.
 */
#include "parsers/fennick/HtmlTagTable.h"

#include <algorithm>

#include "parsers/fennick/HTMLParser.h"
#include "runtime/Text.h"

namespace Toveld {

// Defined as a member, so that it may name the parser's private handlers.
const HtmlTag HtmlTagTable::kTags[] = {
    {"/a", &HTMLParser::SkipAttributes},
    {"/address", &HTMLParser::OnBlock},
    {"/blockquote", &HTMLParser::OnBlock},
    {"/center", &HTMLParser::OnBlock},
    {"/dd", &HTMLParser::OnBlock},
    {"/div", &HTMLParser::OnBlock},
    {"/dl", &HTMLParser::OnBlock},
    {"/dt", &HTMLParser::OnBlock},
    {"/h1", &HTMLParser::OnBlock},
    {"/h2", &HTMLParser::OnBlock},
    {"/h3", &HTMLParser::OnBlock},
    {"/h4", &HTMLParser::OnBlock},
    {"/h5", &HTMLParser::OnBlock},
    {"/h6", &HTMLParser::OnBlock},
    {"/li", &HTMLParser::OnBlock},
    {"/noindex", &HTMLParser::OnSuppressEnd},
    {"/ol", &HTMLParser::OnBlock},
    {"/p", &HTMLParser::OnBlock},
    {"/pre", &HTMLParser::OnPreEnd},
    {"/script", &HTMLParser::OnSuppressEnd},
    {"/select", &HTMLParser::OnSuppressEnd},
    {"/style", &HTMLParser::OnSuppressEnd},
    {"/table", &HTMLParser::OnBlock},
    {"/td", &HTMLParser::OnBlock},
    {"/textarea", &HTMLParser::OnSuppressEnd},
    {"/th", &HTMLParser::OnBlock},
    {"/title", &HTMLParser::OnTitleEnd},
    {"/ul", &HTMLParser::OnBlock},
    {"a", &HTMLParser::OnAnchor},
    {"address", &HTMLParser::OnBlock},
    {"area", &HTMLParser::OnArea},
    {"base", &HTMLParser::OnBase},
    {"blockquote", &HTMLParser::OnBlock},
    {"body", &HTMLParser::OnBody},
    {"br", &HTMLParser::OnBreak},
    {"center", &HTMLParser::OnBlock},
    {"dd", &HTMLParser::OnBlock},
    {"div", &HTMLParser::OnBlock},
    {"dl", &HTMLParser::OnBlock},
    {"dt", &HTMLParser::OnBlock},
    {"frame", &HTMLParser::OnFrame},
    {"h1", &HTMLParser::OnBlock},
    {"h2", &HTMLParser::OnBlock},
    {"h3", &HTMLParser::OnBlock},
    {"h4", &HTMLParser::OnBlock},
    {"h5", &HTMLParser::OnBlock},
    {"h6", &HTMLParser::OnBlock},
    {"hr", &HTMLParser::OnBlock},
    {"img", &HTMLParser::OnImg},
    {"li", &HTMLParser::OnBlock},
    {"meta", &HTMLParser::OnMeta},
    {"noindex", &HTMLParser::OnSuppress},
    {"ol", &HTMLParser::OnBlock},
    {"p", &HTMLParser::OnBlock},
    {"pre", &HTMLParser::OnPre},
    {"script", &HTMLParser::OnSuppress},
    {"select", &HTMLParser::OnSuppress},
    {"style", &HTMLParser::OnSuppress},
    {"table", &HTMLParser::OnBlock},
    {"td", &HTMLParser::OnBlock},
    {"textarea", &HTMLParser::OnSuppress},
    {"th", &HTMLParser::OnBlock},
    {"title", &HTMLParser::OnTitle},
    {"ul", &HTMLParser::OnBlock},
};

// Stays below the array's definition, because the header declares kTags without a size and only
// the definition supplies it.
std::span<const HtmlTag> HtmlTagTable::Entries() { return kTags; }

const HtmlTag* HtmlTagTable::Find(std::string_view key) {
  // The names are lower case, so a key lower-cased once compares byte for
  // byte; no name is longer than "/blockquote".
  constexpr size_t kLongestName = 11;
  // Keeps the loop below within `lower`, and loses no match, since a longer key equals no entry. A
  // longer name added to the table could not be found until kLongestName grows with it.
  if (key.size() > kLongestName) return nullptr;
  char lower[kLongestName];
  // Fills just the first key.size() bytes; the rest of `lower` stays uninitialized, which is why
  // the view below is given the key's length.
  for (size_t i = 0; i < key.size(); ++i) lower[i] = AsciiToLower(key[i]);
  const std::string_view name(lower, key.size());
  // Finds the first entry not less than the name, which needs kTags in plain byte order: '/'
  // before the letters, and "h6" before "hr" because digits precede letters.
  const HtmlTag* found = std::lower_bound(std::begin(kTags), std::end(kTags), name,
                                          [](const HtmlTag& tag, std::string_view k) { return tag.name < k; });
  // The position found is only a candidate. "H1" becomes "h1" and matches, "h7" lands on "hr" and
  // gives null, and "xmp" sorts after "ul", so the end test must come before the name is read.
  return found != std::end(kTags) && found->name == name ? found : nullptr;
}

}  // namespace Toveld
