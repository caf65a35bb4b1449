// Randomized comparison of every operator, at both levels, with the reference
// model: random postings with positions, walked with a random mix of Next,
// SkipTo and partial position reads.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>

#include "OperatorReference.h"
#include "search/streams/FieldStream.h"
#include "search/streams/WordFreqAndNotStream.h"
#include "search/streams/WordFreqAndStream.h"
#include "search/streams/WordFreqNearStream.h"
#include "search/streams/WordFreqORStream.h"
#include "search/streams/WordFreqPhraseStream.h"
#include "search/streams/WordPosAndNotStream.h"
#include "search/streams/WordPosAndStream.h"
#include "search/streams/WordPosNearStream.h"
#include "search/streams/WordPosORStream.h"
#include "search/streams/WordPosPhraseStream.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/MemoryPostings.h"

namespace Toveld {
namespace {

using Testing::Level;
using Testing::MemoryOccurrence;
using Testing::MemoryPostings;
using Testing::OpenStream;
using Testing::RefDoc;
using Testing::RefList;
using Testing::RefOcc;
using Testing::RefusingFilter;

// One random case: a document space, a filter shared by every leaf, and the
// random source.
struct Scene {
  // Every random choice of a case is drawn from here, so the traced seed is enough to repeat a
  // failure. Adding, removing or reordering a draw changes all that follow it.
  std::mt19937 rng;
  int documents;
  // Kept beside the filter so that LeafFrom can leave the same documents out of the reference.
  std::set<int> refused;
  Ref<ISearchDocumentFilter> filter;
  // Gives each leaf its own tag, by which Verify can tell which operand an occurrence came from.
  int nextTag = 0;

  explicit Scene(uint32_t seed) : rng(seed) {
    documents = Uniform(1, 60);
    for (int d = 0; d < documents; ++d) {
      if (Chance(0.1)) refused.insert(d);
    }
    filter = MakeRef<RefusingFilter>(refused);
  }
  // Both bounds are inclusive.
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }
};

// A leaf: a postings list, a stream over it through the scene's filter, and
// what that stream yields.
struct Node {
  // Set for every node. At position level it is the same stream object as pos, so moving one moves
  // the other.
  Ref<WordFreqStreamReader> freq;
  Ref<WordPosStreamReader> pos;  // null for a document-level operator
  RefList ref;
  // Cleared for and and field, and taken from the first operand for and-not. Verify skips its
  // range test past the last occurrence when this is false.
  bool plainOccurrenceTest = true;  // HasPositionIn is the plain one
  std::string text;
};

// The reference is read from the raw postings and not through the stream, so an error in the
// stream or its filtering can't slip into the expected result.
Node LeafFrom(Scene& scene, const std::shared_ptr<MemoryPostings>& postings) {
  Node n;
  int tag = scene.nextTag++;
  for (size_t i = 0; i < postings->Size(); ++i) {
    if (scene.refused.count(postings->Document(i))) continue;
    RefDoc d{postings->Document(i), 0, {}};
    // The occurrences of all documents lie in one sequence. Those of document i run from Begin(i)
    // up to, but not including, Begin(i + 1), which must therefore also be valid for the last i.
    for (size_t k = postings->Begin(i); k < postings->Begin(i + 1); ++k) {
      d.occs.push_back({postings->Occurrence(k).position, postings->Occurrence(k).sentence, tag});
    }
    d.freq = static_cast<int>(d.occs.size());
    n.ref.push_back(d);
  }
  n.pos = OpenStream(postings, scene.filter);
  n.pos->SetTag(tag);
  n.freq = n.pos;
  n.text = "w" + std::to_string(tag);
  return n;
}

Node Leaf(Scene& scene) {
  auto postings = std::make_shared<MemoryPostings>();
  // One leaf in ten is left empty on purpose, to exercise operands that have no documents. The
  // others hold between 5 and 80 percent of them.
  double density = scene.Chance(0.1) ? 0.0 : scene.Uniform(5, 80) / 100.0;
  for (int d = 0; d < scene.documents; ++d) {
    if (!scene.Chance(density)) continue;
    std::vector<MemoryOccurrence> occs;
    int p = scene.Uniform(0, 4);
    for (int k = scene.Uniform(1, 5); k > 0; --k) {
      occs.push_back({p, scene.Uniform(1, 3)});
      // Mostly increasing; now and then the same position twice.
      p += scene.Chance(0.05) ? 0 : scene.Uniform(1, 4);
    }
    postings->Add(d, occs);
  }
  return LeafFrom(scene, postings);
}

// Field markers as inversion writes them: per document a few occurrences,
// starts and ends each in order; now and then an end without its start (at
// the end of the document's text, or in a document of its own), and rarely a
// start without any end.
std::pair<Node, Node> Markers(Scene& scene) {
  auto starts = std::make_shared<MemoryPostings>();
  auto ends = std::make_shared<MemoryPostings>();
  for (int d = 0; d < scene.documents; ++d) {
    // An end without a start, in a document of its own. The continue keeps any start from being
    // added to it.
    if (scene.Chance(0.08)) {
      ends->AddPositions(d, {scene.Uniform(0, 20)});
      continue;
    }
    if (!scene.Chance(0.6)) continue;
    std::vector<int> s, e;
    int p = scene.Uniform(0, 3);
    for (int k = scene.Uniform(1, 3); k > 0; --k) {
      int start = p;
      int end = start + scene.Uniform(1, 6);
      s.push_back(start);
      e.push_back(end);
      // One time in five the next occurrence begins right after this start, so occurrences can
      // overlap or nest.
      p = scene.Chance(0.2) ? start + 1 : end + scene.Uniform(0, 3);
    }
    // Nesting can put the ends out of order: [2, 8) followed by [3, 5) collects 8, 5. The list
    // must ascend like any other positions, so it becomes 5, 8.
    std::sort(e.begin(), e.end());
    // The spare end is added after sorting and is never smaller than the last one, so the order
    // holds and the list has one end more than starts.
    if (scene.Chance(0.2)) e.push_back(e.back() + scene.Uniform(0, 3));
    starts->AddPositions(d, s);
    if (!scene.Chance(0.05)) ends->AddPositions(d, e);
  }
  // A braced list is evaluated from left to right, so the starts always get the lower tag and the
  // cases stay repeatable.
  return {LeafFrom(scene, starts), LeafFrom(scene, ends)};
}

std::string Join(const char* op, const std::vector<Node>& operands) {
  std::string s = std::string(op) + "(";
  for (size_t i = 0; i < operands.size(); ++i) s += (i ? "," : "") + operands[i].text;
  return s + ")";
}

std::vector<RefList> Refs(const std::vector<Node>& operands) {
  std::vector<RefList> r;
  for (const Node& n : operands) r.push_back(n.ref);
  return r;
}

// The numeric values enter the seeds below, so reordering the operators changes which random cases
// are run.
enum class Op { kAnd, kOr, kAndNot, kNear, kPhrase, kField };

// Operand is named by the caller because the operator's level doesn't settle it: near and phrase
// take position streams at document level too. With position streams, every operand must have pos
// set.
template <typename Composite, typename Operand>
void AddAll(Composite& c, const std::vector<Node>& operands) {
  for (const Node& n : operands) {
    if constexpr (std::is_same_v<Operand, WordPosStreamReader>) {
      c.AddStream(Ref<WordPosStreamReader>(n.pos));
    } else {
      c.AddStream(Ref<WordFreqStreamReader>(n.freq));
    }
  }
}

// Builds operator `op` at `level` over `operands` (position streams where the
// operator needs them), moved to its first document, with its reference.
Node Build(Scene& scene, Op op, Level level, const std::vector<Node>& operands) {
  Node n;
  const bool atPos = level == Level::kPosition;
  std::vector<RefList> refs = Refs(operands);
  switch (op) {
    case Op::kAnd:
      if (atPos) {
        auto s = MakeRef<WordPosAndStream>();
        AddAll<WordPosAndStream, WordPosStreamReader>(*s, operands);
        n.pos = s;
      } else {
        auto s = MakeRef<WordFreqAndStream>();
        AddAll<WordFreqAndStream, WordFreqStreamReader>(*s, operands);
        n.freq = s;
      }
      n.ref = Testing::RefAnd(refs, level);
      n.text = Join(atPos ? "pand" : "and", operands);
      // The and yields its positions operand by operand, so the last one read need not be the
      // greatest, and a test beyond it says nothing about being used up.
      n.plainOccurrenceTest = false;
      break;
    case Op::kOr:
      if (atPos) {
        auto s = MakeRef<WordPosORStream>();
        AddAll<WordPosORStream, WordPosStreamReader>(*s, operands);
        n.pos = s;
      } else {
        auto s = MakeRef<WordFreqORStream>();
        AddAll<WordFreqORStream, WordFreqStreamReader>(*s, operands);
        n.freq = s;
      }
      n.ref = Testing::RefOr(refs, level);
      n.text = Join(atPos ? "por" : "or", operands);
      break;
    case Op::kAndNot:
      if (atPos) {
        auto s = MakeRef<WordPosAndNotStream>();
        AddAll<WordPosAndNotStream, WordPosStreamReader>(*s, operands);
        n.pos = s;
      } else {
        auto s = MakeRef<WordFreqAndNotStream>();
        AddAll<WordFreqAndNotStream, WordFreqStreamReader>(*s, operands);
        n.freq = s;
      }
      n.ref = Testing::RefAndNot(refs);
      n.text = Join(atPos ? "pandnot" : "andnot", operands);
      // And-not shows the occurrences of its first operand, so it also inherits how that operand
      // answers HasPositionIn. The check for empty guards the index.
      n.plainOccurrenceTest = operands.empty() || operands[0].plainOccurrenceTest;
      break;
    case Op::kNear: {
      int d = scene.Uniform(0, 3);
      if (atPos) {
        auto s = MakeRef<WordPosNearStream>(d);
        AddAll<WordPosNearStream, WordPosStreamReader>(*s, operands);
        n.pos = s;
      } else {
        auto s = MakeRef<WordFreqNearStream>(d);
        AddAll<WordFreqNearStream, WordPosStreamReader>(*s, operands);
        n.freq = s;
      }
      n.ref = Testing::RefNear(refs, d, level);
      // The random distance goes into the name, as the trace of a failure would not show it
      // otherwise.
      n.text = Join((std::string(atPos ? "pnear" : "near") + std::to_string(d)).c_str(), operands);
      break;
    }
    case Op::kPhrase:
      if (atPos) {
        auto s = MakeRef<WordPosPhraseStream>();
        AddAll<WordPosPhraseStream, WordPosStreamReader>(*s, operands);
        n.pos = s;
      } else {
        auto s = MakeRef<WordFreqPhraseStream>();
        AddAll<WordFreqPhraseStream, WordPosStreamReader>(*s, operands);
        n.freq = s;
      }
      n.ref = Testing::RefPhrase(refs, level);
      n.text = Join(atPos ? "pphrase" : "phrase", operands);
      break;
    case Op::kField: {
      auto [starts, ends] = Markers(scene);
      auto s = MakeRef<WordPosFieldStream>(starts.pos, ends.pos);
      // Only the first operand is used, and it must be a position stream.
      s->AddStream(operands[0].pos);
      n.pos = s;
      n.ref = Testing::RefField(starts.ref, ends.ref, operands[0].ref);
      n.text = "field(" + operands[0].text + ")";
      n.plainOccurrenceTest = false;
      break;
    }
  }
  if (n.pos) n.freq = n.pos;
  // Operands that are operators were already moved by their own Build. This call moves only the
  // new root, which Verify expects to find on its first document.
  n.freq->Next();
  return n;
}

// Walks `s` with a random mix of Next and SkipTo, comparing every document
// it lands on (and, for a position stream, a random number of its
// occurrences) with `expected`.
void Verify(Scene& scene, const Node& node, bool checkFreq) {
  SCOPED_TRACE(node.text);
  WordFreqStreamReader& s = *node.freq;
  WordPosStreamReader* pos = node.pos.get();
  const RefList& expected = node.ref;
  // Index of the expected document the stream should now stand on. When it reaches the size of the
  // list, the stream must have ended.
  size_t k = 0;
  bool fresh = true;  // positions not yet read since landing
  for (;;) {
    if (k == expected.size()) {
      ASSERT_TRUE(s.end) << "extra document " << s.Doc();
      // An ended stream stays ended, even for a target it has already passed.
      ASSERT_FALSE(s.SkipTo(scene.Uniform(0, scene.documents)));
      return;
    }
    ASSERT_FALSE(s.end) << "missing document " << expected[k].doc;
    ASSERT_EQ(s.Doc(), expected[k].doc);
    if (fresh && checkFreq) {
      ASSERT_EQ(s.Freq(), expected[k].freq) << "doc " << s.Doc();
    }
    if (fresh && pos) {
      const std::vector<RefOcc>& occs = expected[k].occs;
      // In three cases out of ten only the first few occurrences are read, possibly none, so that
      // Next and SkipTo also start from a half-read document.
      size_t want = scene.Chance(0.7) ? occs.size() : scene.Uniform(0, static_cast<int>(occs.size()));
      for (size_t i = 0; i < want; ++i) {
        ASSERT_EQ(pos->Position(), occs[i].position) << "doc " << s.Doc() << " occurrence " << i;
        ASSERT_EQ(pos->Sentence(), occs[i].sentence);
        ASSERT_EQ(pos->GetTag(), occs[i].tag);
        // Called after the last wanted occurrence too, so a partial read leaves the stream on the
        // occurrence after those compared.
        bool more = pos->NextPosition();
        ASSERT_EQ(more, i + 1 < occs.size()) << "doc " << s.Doc() << " occurrence " << i;
      }
      if (want == occs.size() && !occs.empty()) {
        // Past the last occurrence the document has none left, however often
        // asked.
        ASSERT_FALSE(pos->NextPosition());
        if (node.plainOccurrenceTest) {
          ASSERT_FALSE(pos->HasPositionIn(occs.back().position + 1, INT_MAX)) << "doc " << s.Doc();
        }
      }
      // Running out of positions ends the document's occurrences, never the stream.
      ASSERT_FALSE(s.end);
      fresh = false;
    }
    if (scene.Chance(0.6)) {
      s.Next();
      ++k;
      fresh = true;
      continue;
    }
    // From two documents behind to eight ahead, so that targets which must not move the stream are
    // tried as well.
    int target = s.Doc() + scene.Uniform(-2, 8);
    if (target <= s.Doc()) {
      ASSERT_TRUE(s.SkipTo(target));
      ASSERT_EQ(s.Doc(), expected[k].doc);
      // Fresh stays false: SkipTo did not move the stream, so positions already read are not
      // offered again and can't be compared a second time.
      continue;
    }
    while (k < expected.size() && expected[k].doc < target) ++k;
    // The result must be false exactly when no expected document lies at or after the target.
    ASSERT_EQ(s.SkipTo(target), k < expected.size()) << "SkipTo " << target;
    fresh = true;
  }
}

// Field is missing because it needs markers and a single content operand. Tree picks from this
// array with the fixed bounds 0 to 4, which must change along with its length.
constexpr Op kOps[] = {Op::kAnd, Op::kOr, Op::kAndNot, Op::kNear, Op::kPhrase};

TEST(OperatorPropertyTest, EveryOperatorOverLeavesAtBothLevels) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (Op op : kOps) {
      for (Level level : {Level::kDocument, Level::kPosition}) {
        // Mixes seed, operator and level, so each combination draws its own sequence. Near has the
        // value 3, so seed 2 gives 32 + 6 plus the value of the level.
        Scene scene(seed * 16 + static_cast<uint32_t>(op) * 2 + static_cast<uint32_t>(level));
        std::vector<Node> operands;
        for (int i = scene.Uniform(1, 4); i > 0; --i) operands.push_back(Leaf(scene));
        Node n = Build(scene, op, level, operands);
        // Drops the test's own references before the walk, so the operator has to keep its
        // operands alive by itself.
        operands.clear();
        Verify(scene, n, true);
        // A failed ASSERT returns only from Verify, so the loop must be left here.
        if (HasFatalFailure()) return;
      }
    }
    Scene scene(seed * 16 + 15);
    Node content = scene.Chance(0.7) ? Leaf(scene)
                                     : Build(scene, Op::kOr, Level::kPosition, {Leaf(scene), Leaf(scene)});
    // Leaf names begin with "w" and the or built above begins with "por". Only over a leaf is the
    // field's frequency compared.
    bool leafContent = content.text[0] == 'w';
    Node field = Build(scene, Op::kField, Level::kPosition, {content});
    Verify(scene, field, leafContent);
    if (HasFatalFailure()) return;
  }
}

// Random trees: operators over operators. Frequencies are left out (a
// position-level or's frequency follows the positions already read).
Node Tree(Scene& scene, int depth, bool needPositions, bool needPlainTest) {
  if (depth == 0 || scene.Chance(0.25)) return Leaf(scene);
  Level level = (needPositions || scene.Chance(0.5)) ? Level::kPosition : Level::kDocument;
  Op op;
  if (level == Level::kPosition && !needPlainTest && scene.Chance(0.15)) {
    op = Op::kField;
  } else {
    do {
      // Drawn again until it is no and, whose HasPositionIn is not the plain one. The field was
      // already ruled out by the condition above.
      op = kOps[scene.Uniform(0, 4)];
    } while (needPlainTest && op == Op::kAnd);
  }
  // Near and phrase compare positions even when they yield only documents, so their children must
  // be position streams.
  bool childPositions = level == Level::kPosition || op == Op::kNear || op == Op::kPhrase;
  std::vector<Node> operands;
  if (op == Op::kField) {
    operands.push_back(Tree(scene, depth - 1, true, true));
  } else {
    for (int i = scene.Uniform(1, 3); i > 0; --i) {
      // Only the first operand of an and-not hands the demand down, as Build takes the flag from
      // that one alone.
      bool plain = needPlainTest && op == Op::kAndNot && operands.empty();
      operands.push_back(Tree(scene, depth - 1, childPositions, plain));
    }
  }
  return Build(scene, op, level, operands);
}

TEST(OperatorPropertyTest, NestedOperators) {
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The offset keeps these seeds clear of the first test's, which reach 400 * 16 + 15 = 6415.
    Scene scene(100000 + seed);
    Node root = Tree(scene, 3, false, false);
    Verify(scene, root, false);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace Toveld
