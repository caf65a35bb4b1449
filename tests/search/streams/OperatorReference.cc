/*
 * Computes the expected results of the query operators directly over in-memory lists. And, near
 * and phrase share one path: Common intersects the operands by document, and for near and phrase
 * Cursors then puts a cursor on each operand's first occurrence, which Near or Phrase moves
 * forward to a match. At position level Windows goes on from that match, so the check must have
 * succeeded before it is called. Or and field drive the same cursors with their own loops. Rows
 * and cursors point into the operand lists, which must stay unchanged during a call, while results
 * hold copies.
 */
#include "OperatorReference.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace Toveld::Testing {

namespace {

// A cursor over one document's occurrences; Next keeps the last one when
// there is none left.
struct Cursor {
  // Borrowed from a RefDoc. It needs at least one occurrence before Pos or Occ is called, because
  // neither checks the index.
  const std::vector<RefOcc>* occs;
  size_t i = 0;
  int Pos() const { return (*occs)[i].position; }
  const RefOcc& Occ() const { return (*occs)[i]; }
  bool Next() {
    if (i + 1 >= occs->size()) return false;
    ++i;
    return true;
  }
  // The plain occurrence test: skips positions below `from`.
  bool HasPositionIn(int from, int to) {
    while (Pos() < from) {
      if (!Next()) return false;
    }
    // The range is half open. With `from` 5 and `to` 9, a position of 9 fails, and the cursor
    // stays on it for a later call.
    return Pos() < to;
  }
};

// Positions must lie within d of the anchor, and one beyond it becomes the new anchor and restarts
// the pass. With d 2, {1, 10} and {5, 11}: anchor 1 rejects 5, anchor 5 moves the first cursor to
// 10, and anchor 10 accepts 11. The bound is to the anchor, not between operands, so with anchor
// 10 both 8 and 12 pass.
bool Near(std::vector<Cursor>& c, int d) {
  // Held in 64 bits so that adding or subtracting a large distance does not overflow an int.
  int64_t anchor = c[0].Pos();
  size_t i = 0;
  while (i < c.size()) {
    while (c[i].Pos() < anchor - d) {
      if (!c[i].Next()) return false;
    }
    if (c[i].Pos() > anchor + d) {
      anchor = c[i].Pos();
      i = 0;
    } else {
      ++i;
    }
  }
  return true;
}

// Word i must stand i positions after the first word. With {3, 8} and {5, 9}, 4 is expected but 5
// is found, so the first word moves to 8 and the second to 9. A single operand matches at once.
bool Phrase(std::vector<Cursor>& c) {
  int64_t expected = c[0].Pos() + 1;
  size_t i = 1;
  while (i < c.size()) {
    while (c[i].Pos() < expected) {
      if (!c[i].Next()) return false;
    }
    if (c[i].Pos() > expected) {
      if (!c[0].Next()) return false;
      expected = c[0].Pos() + 1;
      // The later cursors keep their places: the first word has only moved up, so positions
      // already skipped cannot match.
      i = 1;
    } else {
      ++expected;
      ++i;
    }
  }
  return true;
}

// For each document that every operand holds, the operands' entries there.
std::vector<std::vector<const RefDoc*>> Common(const std::vector<RefList>& operands) {
  std::vector<std::vector<const RefDoc*>> out;
  if (operands.empty()) return out;
  std::vector<std::map<int, const RefDoc*>> maps(operands.size());
  for (size_t k = 0; k < operands.size(); ++k) {
    for (const RefDoc& d : operands[k]) maps[k][d.doc] = &d;
  }
  for (const RefDoc& d : operands[0]) {
    std::vector<const RefDoc*> row;
    for (auto& m : maps) {
      auto it = m.find(d.doc);
      if (it == m.end()) break;
      row.push_back(it->second);
    }
    // A shorter row means that the lookup stopped at an operand without this document.
    if (row.size() == operands.size()) out.push_back(row);
  }
  return out;
}

std::vector<Cursor> Cursors(const std::vector<const RefDoc*>& row) {
  std::vector<Cursor> c;
  for (const RefDoc* d : row) c.push_back(Cursor{&d->occs});
  return c;
}

int SumFreq(const std::vector<const RefDoc*>& row) {
  int sum = 0;
  for (const RefDoc* d : row) sum += d->freq;
  return sum;
}

// Window after window: the operands' occurrences in list order, then the
// first operand moves on and `check` looks for the next window.
template <typename Check>
std::vector<RefOcc> Windows(std::vector<Cursor>& c, Check check) {
  std::vector<RefOcc> occs;
  for (;;) {
    // Just the first cursor is forced on, so another operand's occurrence can recur. Near with
    // distance 5 over {1, 3} and {4} yields 1, 4, 3, 4.
    for (const Cursor& x : c) occs.push_back(x.Occ());
    if (!c[0].Next() || !check(c)) return occs;
  }
}

}  // namespace

// Frequencies are summed at document level. At position level the first operand's frequency
// stands, and the occurrences are joined operand by operand without sorting: {7} and {2} give 7,
// 2.
RefList RefAnd(const std::vector<RefList>& operands, Level level) {
  RefList out;
  for (const auto& row : Common(operands)) {
    if (level == Level::kDocument) {
      out.push_back({row[0]->doc, SumFreq(row), {}});
      continue;
    }
    RefDoc d{row[0]->doc, row[0]->freq, {}};
    for (const RefDoc* x : row) d.occs.insert(d.occs.end(), x->occs.begin(), x->occs.end());
    out.push_back(d);
  }
  return out;
}

RefList RefNear(const std::vector<RefList>& operands, int distance, Level level) {
  RefList out;
  auto check = [distance](std::vector<Cursor>& c) { return Near(c, distance); };
  for (const auto& row : Common(operands)) {
    std::vector<Cursor> c = Cursors(row);
    if (!check(c)) continue;
    if (level == Level::kDocument) {
      out.push_back({row[0]->doc, SumFreq(row), {}});
    } else {
      out.push_back({row[0]->doc, row[0]->freq, Windows(c, check)});
    }
  }
  return out;
}

RefList RefPhrase(const std::vector<RefList>& operands, Level level) {
  RefList out;
  for (const auto& row : Common(operands)) {
    std::vector<Cursor> c = Cursors(row);
    if (level == Level::kDocument) {
      int count = 0;
      // The frequency is the number of first-word positions that start a phrase. Without the step
      // below, the same match would be counted forever.
      while (Phrase(c)) {
        ++count;
        if (!c[0].Next()) break;
      }
      if (count > 0) out.push_back({row[0]->doc, count, {}});
    } else if (Phrase(c)) {
      out.push_back({row[0]->doc, row[0]->freq, Windows(c, Phrase)});
    }
  }
  return out;
}

RefList RefAndNot(const std::vector<RefList>& operands) {
  RefList out;
  if (operands.empty()) return out;
  for (const RefDoc& d : operands[0]) {
    bool excluded = false;
    for (size_t k = 1; k < operands.size(); ++k) {
      for (const RefDoc& x : operands[k]) excluded = excluded || x.doc == d.doc;
    }
    if (!excluded) out.push_back(d);
  }
  return out;
}

RefList RefOr(const std::vector<RefList>& operands, Level level) {
  std::map<int, std::vector<const RefDoc*>> byDoc;  // operands in list order
  for (const RefList& list : operands) {
    for (const RefDoc& d : list) byDoc[d.doc].push_back(&d);
  }
  RefList out;
  for (const auto& [doc, holders] : byDoc) {
    if (level == Level::kDocument) {
      // The first holder's frequency, not a sum.
      out.push_back({doc, holders[0]->freq, {}});
      continue;
    }
    // A merge that always takes the operand whose current occurrence has the
    // smallest position, the one added first among equals.
    std::vector<Cursor> c = Cursors(holders);
    // Next leaves an exhausted cursor on its last occurrence, so without this flag that occurrence
    // would be taken again and again.
    std::vector<bool> done(c.size(), false);
    RefDoc d{doc, 0, {}};
    for (;;) {
      size_t best = c.size();
      for (size_t k = 0; k < c.size(); ++k) {
        if (!done[k] && (best == c.size() || c[k].Pos() < c[best].Pos())) best = k;
      }
      if (best == c.size()) break;
      // The operand with the earliest occurrence gives the frequency: 2 at position 9 and 5 at
      // position 4 give 5.
      if (d.occs.empty()) d.freq = holders[best]->freq;
      d.occs.push_back(c[best].Occ());
      if (!c[best].Next()) done[best] = true;
    }
    out.push_back(d);
  }
  return out;
}

RefList RefField(const RefList& starts, const RefList& ends, const RefList& content) {
  std::map<int, const RefDoc*> endsAt, contentAt;
  for (const RefDoc& d : ends) endsAt[d.doc] = &d;
  for (const RefDoc& d : content) contentAt[d.doc] = &d;
  RefList out;
  for (const RefDoc& s : starts) {
    auto c = contentAt.find(s.doc);
    if (c == contentAt.end()) continue;
    auto e = endsAt.find(s.doc);
    Cursor text{&c->second->occs};
    // A document without end markers gets a null list, which occurrenceHolds tests before it
    // touches the cursor.
    Cursor endCursor{e == endsAt.end() ? nullptr : &e->second->occs};
    // The end of occurrence i: the end markers move in step with the starts,
    // then on to the first end not below the start.
    auto occurrenceHolds = [&](size_t i) {
      if (!endCursor.occs) return false;
      if (i > 0) endCursor.Next();
      int start = s.occs[i].position;
      while (endCursor.Pos() < start) {
        if (!endCursor.Next()) return false;
      }
      return text.HasPositionIn(start, endCursor.Pos());
    };
    // occurrenceHolds moves both shared cursors, so it must be called once for each i, in rising
    // order.
    size_t i = 0;
    while (i < s.occs.size() && !occurrenceHolds(i)) ++i;
    if (i == s.occs.size()) continue;
    RefDoc d{s.doc, c->second->freq, {text.Occ()}};
    while (++i < s.occs.size() && occurrenceHolds(i)) d.occs.push_back(text.Occ());
    out.push_back(d);
  }
  return out;
}

}  // namespace Toveld::Testing
