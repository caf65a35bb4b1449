// DimensionMerge: the dimension files of a merged segment (".dim" and
// ".dmm", DimensionFiles.h) from the rows of the documents it takes.
//
// The merger registers the distinct rows it meets (AddRow: the values of
// dimensions 1 to dims) and gives every new document one of them. Equal
// rows of different sources become one row. Write puts the rows that carry
// at least one document into ".dim", in increasing order of the bytes of
// their value columns (little-endian int32 compared byte by byte), each
// with the number of new documents that carry it, counted here: a source's
// stored count is never used, so counts lowered in place for deletions not
// yet stored in ".del" cannot make a row too small. ".dmm" then maps every
// new document to its row.
//
// Used by one merge on one thread.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "runtime/OutputStream.h"

namespace Toveld {

class DimensionMerge {
 public:
  // REQUIRES: dimensionCount >= 1, documentCount >= 0.
  DimensionMerge(int32_t dimensionCount, int32_t documentCount);

  int32_t DimensionCount() const { return dimensionCount_; }
  // The id of the row with these values (registered on first sight).
  // REQUIRES: DimensionCount() values.
  int32_t AddRow(std::span<const int32_t> values);
  // New document `document` carries row `row` (an id from AddRow).
  // REQUIRES: 0 <= document < documentCount.
  void SetDocumentRow(int32_t document, int32_t row) { documentRows_[static_cast<size_t>(document)] = row; }

  // Writes ".dim" and ".dmm". REQUIRES: every document was given a row.
  void Write(OutputStream& dim, OutputStream& dmm) const;

 private:
  int32_t dimensionCount_;
  // Value-column bytes of each row -> its id.
  std::map<std::string, int32_t> rows_;
  std::vector<int32_t> documentRows_;
};

}  // namespace Toveld
