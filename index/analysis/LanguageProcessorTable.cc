/*
 * Builds the language processors and publishes them through one process-wide atomic pointer, which
 * the static lookup reads without a lock. Each table remembers the one that was current when its
 * construction began, so nested tables form a stack that the destructors unwind. Display names
 * come from a constant array and need no table to exist.
 */
#include "index/analysis/LanguageProcessorTable.h"

#include <atomic>

#include "index/analysis/CJKProcessing.h"
#include "index/analysis/LatinLanguages.h"

namespace Toveld {

namespace {

std::atomic<LanguageProcessorTable*> currentTable{nullptr};

}  // namespace

LanguageProcessorTable::LanguageProcessorTable(WStringView directory)
    : previous_(currentTable.load(std::memory_order_acquire)) {
  processors_[0] = std::make_unique<LanguageProcessingEN>(directory);
  processors_[1] = std::make_unique<LanguageProcessingFR>(directory);
  processors_[2] = std::make_unique<LanguageProcessingIT>(directory);
  processors_[3] = std::make_unique<LanguageProcessingDE>(directory);
  processors_[4] = std::make_unique<LanguageProcessingES>(directory);
  processors_[5] = std::make_unique<CJKProcessing>(directory);
  processors_[6] = std::make_unique<CJKProcessing>(directory);
  processors_[7] = std::make_unique<CJKProcessing>(directory);
  // Stored last, with release order, so that a thread whose acquire load in Get sees this table
  // also sees its filled processors.
  currentTable.store(this, std::memory_order_release);
}

LanguageProcessorTable::~LanguageProcessorTable() {
  LanguageProcessorTable* self = this;
  // Puts the previous table back only while this one is current; otherwise the exchange fails and
  // the pointer stays as it is.
  currentTable.compare_exchange_strong(self, previous_, std::memory_order_acq_rel);
}

LanguageProcessing* LanguageProcessorTable::Get(int32_t language) {
  LanguageProcessorTable* table = currentTable.load(std::memory_order_acquire);
  if (!table) return nullptr;
  if (language < 0 || language >= kLanguageCount) language = 0;
  return table->processors_[language].get();
}

WStringView LanguageProcessorTable::DisplayName(int32_t language) {
  // Must keep the order in which the constructor fills processors_, since one number indexes both:
  // 3 is German in each.
  static constexpr const char16_t* kNames[kLanguageCount] = {
      u"English", u"French", u"Italian", u"German", u"Spanish", u"Chinese", u"Japanese", u"Korean"};
  if (language < 0 || language >= kLanguageCount) return {};
  return kNames[language];
}

}  // namespace Toveld
