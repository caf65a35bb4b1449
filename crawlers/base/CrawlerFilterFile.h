// CrawlerFilterFile: the text of a crawler's filter file (its name and
// ".conf" in the collection folder) and how its rules are read back.
//
// The file is UTF-8 XML without a declaration, lines ending in CR LF, and
// holds two top-level elements one after the other:
//
//   <Filters>
//   <disallow>*.cgi</disallow>
//   <nofollow>A&amp;B&lt;C</nofollow>
//   </Filters>
//   ...the crawler type's own section (HtmlParserControl), if any...
//
// A rule in memory is "allow:", "disallow:", "noindex:" or "nofollow:"
// followed by its pattern. Pure functions; thread-safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

namespace Toveld {

inline constexpr char kFilterFileLineEnd[] = "\r\n";

// Raises 92 (the rule's number from 1, why) for the first of `rules` that
// the filter file would not carry back as it is or that a crawl could not
// use: one with none of the four prefixes (it is never written), one that
// holds a control character or an unpaired surrogate or is no UTF-8 (the
// file is UTF-8 XML; a Java string's pair in two 3-byte sequences is
// UTF-8 here), one whose pattern is no expression (the crawl would not
// start). ASCII capitals pass: the file reads them back small.
void RequireLoadableFilterRules(const std::vector<std::string>& rules);

// "<Filters>", one line per rule whose prefix (any letter case) is one of
// the four, in list order, its pattern escaped as XML text, "</Filters>".
// A rule with none of the prefixes is left out.
std::string FormatFilterRules(const std::vector<std::string>& rules);

// Parses the file's `content` with both of its top-level elements under one
// synthetic root (an XML declaration at its start is skipped), reporting
// each parse error to the general log as "Error parsing '<fileName>'
// message: ...", and hands the document to `onDocument` whenever the
// parser produced one (after an error it holds what was read before it).
// False when no document could be made.
bool ParseFilterFile(const std::string& content, const std::string& fileName,
                     const std::function<void(const xercesc::DOMDocument&)>& onDocument);

// Appends the rules of the first "Filters" element of `document`: each
// child named "allow", "disallow", "noindex" or "nofollow" gives its
// prefix and the UTF-8 form of its first text child, ASCII capitals made
// small, logged as "Added Filter <rule>" at level 2 to the thread's log.
// Other children are skipped.
void ReadFilterRules(const xercesc::DOMDocument& document, std::vector<std::string>& rules);

}  // namespace Toveld
