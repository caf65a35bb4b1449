// The thesaurus file's grammar: groups, heads, continuation, trimming,
// merged entries, line ends, a missing file and over-long words.
#include "search/prepare/Thesaurus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/RAMDirectory.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld::Testing {
namespace {

using Entries = std::map<WString, std::vector<WString>>;

// The text is stored byte for byte under the name the thesaurus looks for, so a case controls line
// ends and a missing final newline exactly. The stream is closed before the folder is handed to
// Load.
Ref<Directory> FolderWith(const std::string& text) {
  auto folder = MakeRef<RAMDirectory>();
  Ref<OutputStream> out = folder->CreateOutput(WString(Thesaurus::kFileName));
  out->WriteBytes(text.data(), text.size());
  out->Close();
  return folder;
}

// The entries of `words` (absent words map to nothing).
Entries Lookup(const Thesaurus& thesaurus, const std::vector<WString>& words) {
  Entries found;
  for (const WString& word : words) {
    // Find gives null for a word that heads no entry, and such a word stays out of the map. A
    // probe missing from a case's expected entries therefore checks that the word is no head, as
    // "truck" does in "vehicle: car, truck".
    if (const std::vector<WString>* entry = thesaurus.Find(word)) found[word] = *entry;
  }
  return found;
}

// Only the words in probes are looked up, so a head that is neither probed nor expected goes
// unnoticed.
struct GrammarCase {
  const char* name;
  std::string file;
  std::vector<WString> probes;
  Entries expected;
};

TEST(ThesaurusTest, ReadsTheFileGrammar) {
  const std::vector<WString> carAuto = {u"car", u"auto", u"automobile"};
  // When a head is met again, the newer group goes in front and repeats stay: "car, auto" then
  // "car, sedan" gives car the list car, sedan, car, auto. The other heads keep their own group's
  // two words, so merging must not alter a list they share.
  const std::vector<GrammarCase> cases = {
      {"comment and group", "# cars\ncar, auto, automobile\n", {u"car", u"auto", u"automobile", u"#"},
       {{u"car", carAuto}, {u"auto", carAuto}, {u"automobile", carAuto}}},
      {"heads before a colon", "vehicle: car, truck\n", {u"vehicle", u"car", u"truck"},
       {{u"vehicle", {u"vehicle", u"car", u"truck"}}}},
      {"a head met again", "car, auto\ncar, sedan\n", {u"car", u"auto", u"sedan"},
       {{u"car", {u"car", u"sedan", u"car", u"auto"}}, {u"auto", {u"car", u"auto"}}, {u"sedan", {u"car", u"sedan"}}}},
      {"backslash continues the group", "car, auto\\\nautomobile\n", {u"car", u"automobile"},
       {{u"car", carAuto}, {u"automobile", carAuto}}},
      {"backslash inside a word is dropped", "ca\\r, auto\n", {u"car", u"auto"},
       {{u"car", {u"car", u"auto"}}, {u"auto", {u"car", u"auto"}}}},
      {"comma at a line end continues", "car,\n  auto\n", {u"car", u"auto"},
       {{u"car", {u"car", u"auto"}}, {u"auto", {u"car", u"auto"}}}},
      {"trimmed and lower-cased", "Car , AUTO\n", {u"car", u"auto", u"Car"},
       {{u"car", {u"car", u"auto"}}, {u"auto", {u"car", u"auto"}}}},
      {"a comma after a comma begins a word", "car,,auto", {u"car", u",auto", u"auto"},
       {{u"car", {u"car", u",auto"}}, {u",auto", {u"car", u",auto"}}}},
      {"CRLF reads like LF", "# c\r\ncar, auto\r\ntruck, lorry\r\n", {u"car", u"truck"},
       {{u"car", {u"car", u"auto"}}, {u"truck", {u"truck", u"lorry"}}}},
      {"the last colon wins", "a: b: c\n", {u"a", u"b", u"c"},
       {{u"a", {u"a", u"b", u"c"}}, {u"b", {u"a", u"b", u"c"}}}},
      {"an empty file", "", {u"car"}, {}},
  };
  CapturingLogSink log;
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new thesaurus for each case keeps heads such as "car" from merging across cases.
    Thesaurus thesaurus;
    thesaurus.Load(*FolderWith(c.file), log);
    EXPECT_EQ(Lookup(thesaurus, c.probes), c.expected);
  }
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ThesaurusTest, HeadsOfOneGroupShareItsList) {
  Thesaurus thesaurus;
  CapturingLogSink log;
  thesaurus.Load(*FolderWith("car, auto\n"), log);
  // This compares the pointers, not the words: both heads must lead to the same vector.
  EXPECT_EQ(thesaurus.Find(u"car"), thesaurus.Find(u"auto"));
}

TEST(ThesaurusTest, AMissingFileLeavesItEmptyWithoutAMessage) {
  Thesaurus thesaurus;
  CapturingLogSink log;
  thesaurus.Load(*MakeRef<RAMDirectory>(), log);
  EXPECT_TRUE(thesaurus.Empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ThesaurusTest, AnOverlongWordKeepsItsFirstUnitsAndIsReportedOnce) {
  const std::string longWord(1500, 'W');
  Thesaurus thesaurus;
  CapturingLogSink log;
  // Both long words are cut to the same 1023 units, since the "X" stands after 1500 others, so the
  // two groups meet under one head.
  thesaurus.Load(*FolderWith(longWord + ", car\n" + longWord + "X, auto\n"), log);

  const WString cut(Thesaurus::kMaxWordLength, u'w');
  const std::vector<WString>* entry = thesaurus.Find(u"car");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry, (std::vector<WString>{cut, u"car"}));
  ASSERT_NE(thesaurus.Find(cut), nullptr);
  EXPECT_EQ(thesaurus.Find(cut)->size(), 4u);  // both groups, merged under the cut head

  const auto lines = log.Lines();
  // Two words were cut, yet the whole load logs a single line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 2);
  EXPECT_NE(lines[0].text.find("longer than 1023"), std::string::npos);
}

}  // namespace
}  // namespace Toveld::Testing
