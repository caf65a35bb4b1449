// SegmentFileNames: the names of a segment's files and of the sub-files of
// its ".ddi" compound file.
//
// A segment named N keeps its files as N + extension in one directory:
//   ".frq"  postings (documents and occurrence counts of every term)
//   ".prx"  positions, sentence numbers and payload of every occurrence
//   ".id1"  the term dictionary;  ".id2" its sparse index
//   ".ddi"  compound file of the per-document tables (sub-files below)
//   ".drs"  stored words by sentence;  ".dsn" sentence texts
//   ".dim"  distinct dimension rows;  ".dmm" document-to-row map
//   ".del"  the deletion bitmap ("tmp" while it is replaced)
//   ".atr"  the attribute table of old segments
// Segments of older format versions (read only) keep what ".ddi" holds in
// separate files:
//   ".ver"  format parameters (SegmentFormat.h);  ".ddx" document records;
//   ".din" stored attribute records;  ".srt" sort data
#pragma once

#include "runtime/Text.h"

namespace Toveld {

inline constexpr WStringView kFrqExtension = u".frq";
inline constexpr WStringView kPrxExtension = u".prx";
inline constexpr WStringView kTermDictionaryExtension = u".id1";
inline constexpr WStringView kTermIndexExtension = u".id2";
inline constexpr WStringView kDocumentDataExtension = u".ddi";
inline constexpr WStringView kStoredWordsExtension = u".drs";
inline constexpr WStringView kSentenceTextsExtension = u".dsn";
inline constexpr WStringView kDimensionRowsExtension = u".dim";
inline constexpr WStringView kDimensionMapExtension = u".dmm";
inline constexpr WStringView kDeletionsExtension = u".del";
inline constexpr WStringView kDeletionsTempExtension = u".tmp";
inline constexpr WStringView kAttributeTableExtension = u".atr";
inline constexpr WStringView kLegacyVersionExtension = u".ver";
inline constexpr WStringView kLegacyDocumentIndexExtension = u".ddx";
inline constexpr WStringView kLegacyDocumentDataExtension = u".din";
inline constexpr WStringView kLegacySortDataExtension = u".srt";

// Sub-files of ".ddi".
inline constexpr WStringView kVersionSubFile = u"version";
inline constexpr WStringView kAttributesSubFile = u"attributes";
inline constexpr WStringView kDocumentIndexSubFile = u"document_index";
inline constexpr WStringView kSortedAttributesSubFile = u"sorted_attributes";
inline constexpr WStringView kSortDataSubFile = u"sort_data";
inline constexpr WStringView kContextSubFile = u"context";
inline constexpr WStringView kDocumentFingerprintsSubFile = u"document_fingerprints";
inline constexpr WStringView kUrlFingerprintsSubFile = u"url_fingerprints";
inline constexpr WStringView kDocumentDataSubFile = u"document_data";

// N + extension.
inline WString SegmentFileName(WStringView segmentName, WStringView extension) {
  WString name;
  name.reserve(segmentName.size() + extension.size());
  name.append(segmentName);
  name.append(extension);
  return name;
}

}  // namespace Toveld
