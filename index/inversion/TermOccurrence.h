// TermOccurrence: one occurrence of a term in a document being indexed, as
// the document writer collects them.
//
// The term text belongs to the writer's TermTable; the extra data (the
// payload stored with the position) belongs to the document or the writer.
// The kind is not stored in the postings: it steers the choice of the
// stored words.
#pragma once

#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

// Bits of TermOccurrence::kind.
enum OccurrenceKind : uint16_t {
  kOccurrenceWord = 0x01,         // a word (variants as written and word forms)
  kOccurrenceLowerCase = 0x02,    // a lower-case form
  kOccurrenceStopWord = 0x04,     // a stop word, indexed because noise words are
  kOccurrenceFieldMarker = 0x08,  // " .s." / " .e." marker
  kOccurrenceAsWritten = 0x10,    // the token as written
  kOccurrenceAttribute = 0x20,    // an attribute or dimension term
};

struct TermOccurrence {
  WStringView term;  // 0-terminated in the writer's term pages
  uint32_t termId;   // the term's id in the writer's TermTable
  int32_t position;
  int32_t sentence;
  uint16_t kind;
  // ExtraDataSize bytes, or null for none (stored as zeros).
  const uint8_t* extraData;
};

}  // namespace Toveld
