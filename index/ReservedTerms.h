// ReservedTerms: the forms of the index terms through which fields,
// attribute values, dimension values and a document's URL become
// searchable. Every part that writes, queries or enumerates terms uses
// these forms.
//
// Every reserved term begins with a space and a '.'. Every word a tokenizer
// produces begins with a letter, a digit or one of '.', '-', '_', '+', '#',
// so it sorts after the boundary " .z" in the unit order of the term
// dictionary: enumerations of words start after " .z".
//
//   " .s." + field name                     start of a field of the text
//   " .e." + field name                     end of a field of the text
//   " .a." + attribute + "." + value        an indexed attribute's value
//                                           (lower-cased), or one token
//                                           variant of a tokenized value
//   " .a." + attribute                      an attribute whose name begins
//                                           with "__topiclevel"
//   " .a.dim." + attribute + "." + value    a dimension value (lower-cased)
//   " .a.__url." + URL                      a document's URL (lower-cased;
//                                           "__url" is an indexed attribute)
//   " .l." + language number                the document's language (decimal),
//                                           one per document
//
// Attribute names are the lower-cased names of the definitions. No term is
// longer than kMaxTermLength units; longer ones are cut.
//
// Lower-cased means ToLower (every character, a surrogate pair as one).
// Before it lower-cased letters of every script, terms had only 'A'..'Z'
// lower-cased, and an index written then keeps such terms until its
// documents are indexed again: what finds or removes a document by its URL
// or by an attribute's value also looks for that form (LegacyLowerCased),
// so such a document can still be replaced. Letters beyond U+FFFF were
// lower-cased last; a text whose only capitals outside ASCII are such
// letters had this same older form in between.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/Text.h"

namespace Toveld {

inline constexpr int32_t kMaxTermLength = 511;

inline constexpr WStringView kFieldStartPrefix = u" .s.";
inline constexpr WStringView kFieldEndPrefix = u" .e.";
inline constexpr WStringView kAttributePrefix = u" .a.";
inline constexpr WStringView kDimensionPrefix = u" .a.dim.";
inline constexpr WStringView kLanguagePrefix = u" .l.";
// Never written; every word term sorts after it.
inline constexpr WStringView kWordsBoundaryTerm = u" .z";

// Attributes whose name begins with this get the term " .a." + name.
inline constexpr WStringView kTopicLevelAttributePrefix = u"__topiclevel";

// " .a." + name + ".": the prefix of the terms of one attribute's values.
inline WString AttributeTermPrefix(WStringView attributeName) {
  WString prefix(kAttributePrefix);
  prefix.append(attributeName).push_back(u'.');
  return prefix;
}

// `text` with 'A'..'Z' lower-cased, as terms were before, when that differs
// from its lower-cased form (it holds a capital outside ASCII); empty when
// the two forms are one.
inline WString LegacyLowerCased(WStringView text) {
  WString legacy = ToLowerAscii(text);
  return HasCapitals(legacy) ? legacy : WString();
}

// `term` cut to kMaxTermLength units.
inline WString CutTerm(WString term) {
  if (term.size() > static_cast<size_t>(kMaxTermLength)) term.resize(kMaxTermLength);
  return term;
}

// The term of a document's URL as the writer indexes it: " .a.__url." and
// the lower-cased URL, cut to kMaxTermLength units.
inline WString UrlTerm(WStringView url) { return CutTerm(AttributeTermPrefix(u"__url") + ToLower(url)); }

// The term the URL had in an index written before (LegacyLowerCased); empty
// when it is UrlTerm's.
inline WString LegacyUrlTerm(WStringView url) {
  const WString legacy = LegacyLowerCased(url);
  return legacy.empty() ? legacy : CutTerm(AttributeTermPrefix(u"__url") + legacy);
}

// The text after kLanguagePrefix of the term of `language`.
inline WString LanguageTermText(int32_t language) { return WidenLatin1(std::to_string(language)); }

// The term of the documents of `language`.
inline WString LanguageTerm(int32_t language) { return WString(kLanguagePrefix) + LanguageTermText(language); }

// " .a.dim." + name + ".": the prefix of the terms of one dimension's values.
inline WString DimensionTermPrefix(WStringView attributeName) {
  WString prefix(kDimensionPrefix);
  prefix.append(attributeName).push_back(u'.');
  return prefix;
}

}  // namespace Toveld
