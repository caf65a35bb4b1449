// LanguageProcessorTable: the process-wide table of the eight language
// processors, one per language number.
//
//   0 "English"  LanguageProcessingEN      4 "Spanish"   LanguageProcessingES
//   1 "French"   LanguageProcessingFR      5 "Chinese"   CJKProcessing
//   2 "Italian"  LanguageProcessingIT      6 "Japanese"  CJKProcessing (second)
//   3 "German"   LanguageProcessingDE      7 "Korean"    CJKProcessing (third)
//
// Ownership: the table owns its processors and deletes them when destroyed.
// The collection manager builds one table at its construction, before any
// collection is opened, and destroys it last; while it exists, Get reaches
// it from anywhere. Tables nest (as test fixtures may): the newest one is
// the one Get uses, and destroying it makes the one before it current again
// (REQUIRES: nested tables are destroyed in the reverse order of building).
// Thread-safety: Get and the processors may be used from any thread while
// the table exists; building and destroying it must not race with their use.
#pragma once

#include <cstdint>
#include <memory>

#include "index/analysis/LanguageProcessing.h"

namespace Toveld {

class LanguageProcessorTable {
 public:
  static constexpr int32_t kLanguageCount = 8;

  // Creates the eight processors in table order, each reading its stop-word
  // files from `directory` (the server's bin folder), and makes this table
  // the one Get uses.
  explicit LanguageProcessorTable(WStringView directory);
  // Deletes the processors; Get goes back to the table built before this one.
  ~LanguageProcessorTable();
  LanguageProcessorTable(const LanguageProcessorTable&) = delete;
  LanguageProcessorTable& operator=(const LanguageProcessorTable&) = delete;

  // The processor of `language`: entry `language` for 0..7, entry 0 (English)
  // for every other number (negative numbers, LANGUAGE_ALL 99, ...).
  // Never null while a table exists; null when none does.
  static LanguageProcessing* Get(int32_t language);

  // The display name of `language` ("English" .. "Korean"); empty outside 0..7.
  static WStringView DisplayName(int32_t language);

 private:
  std::unique_ptr<LanguageProcessing> processors_[kLanguageCount];
  LanguageProcessorTable* const previous_;
};

}  // namespace Toveld
