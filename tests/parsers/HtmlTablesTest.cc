/*
 * Checks the two lookup tables of the HTML parser, tags and entities, for size, order and search
 * results. The order checks matter because names that differ only in case are resolved by their
 * place in the entity table. Each expectation is a literal, so a changed table entry shows up
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "parsers/fennick/HtmlEntityTable.h"
#include "parsers/fennick/HtmlTagTable.h"
#include "runtime/Text.h"

namespace Toveld {
namespace {

std::string Upper(std::string_view s) {
  std::string upper(s);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

TEST(HtmlTagTableTest, SixtyFourNamesSortedWithClosingNamesFirst) {
  const auto tags = HtmlTagTable::Entries();
  ASSERT_EQ(tags.size(), 64u);
  EXPECT_EQ(tags.front().name, "/a");
  // Closing names fill places 0 to 27 and opening names 28 to 63, because '/' sorts before the
  // letters.
  EXPECT_EQ(tags[27].name, "/ul");
  EXPECT_EQ(tags[28].name, "a");
  EXPECT_EQ(tags.back().name, "ul");
  for (size_t i = 0; i < tags.size(); ++i) {
    std::string lower(tags[i].name);
    ToLowerInPlace(lower);
    EXPECT_EQ(lower, tags[i].name);
    if (i > 0) {
      // Strictly less, so no tag name occurs twice, even in another case.
      EXPECT_LT(CompareNoCase(tags[i - 1].name, tags[i].name), 0) << tags[i].name;
    }
  }
}

// Every name is found whole, in any case; a prefix or extension of a name
// is not.
TEST(HtmlTagTableTest, NamesAreFoundWhole) {
  for (const HtmlTag& tag : HtmlTagTable::Entries()) {
    // Compares addresses: Find must return the table's own entry, not an equal copy.
    EXPECT_EQ(HtmlTagTable::Find(tag.name), &tag) << tag.name;
    EXPECT_EQ(HtmlTagTable::Find(Upper(tag.name)), &tag) << tag.name;
  }
  for (const char* name : {"b", "pr", "addres", "h", "/pre/", "/body", "tablex", "br/", "", "/"}) {
    EXPECT_EQ(HtmlTagTable::Find(name), nullptr) << name;
  }
}

TEST(HtmlEntityTableTest, TwoHundredFiftyTwoNamesWithSixtyFourCasePairs) {
  const auto entities = HtmlEntityTable::Entries();
  ASSERT_EQ(entities.size(), 252u);
  int pairs = 0;
  std::string lowerFirst;
  for (size_t i = 1; i < entities.size(); ++i) {
    const int order = CompareNoCase(entities[i - 1].name, entities[i].name);
    EXPECT_LE(order, 0) << entities[i].name;
    if (order != 0) continue;
    ++pairs;
    const std::string_view first = entities[i - 1].name;
    // Collects the pairs whose all-lower-case spelling stands first; in the others a spelling with
    // a capital leads.
    if (first.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos) {
      lowerFirst += std::string(first) + " ";
    }
  }
  EXPECT_EQ(pairs, 64);
  EXPECT_EQ(lowerFirst, "dagger darr harr larr prime rarr uarr ");
}

// An inexact spelling takes the first entry that matches without case: "RARR" gives 0x2192 of
// "rarr", not 0x21D2 of "rArr", and "AACUTE" gives 0xC1 of "Aacute".
TEST(HtmlEntityTableTest, ExactCaseFirstThenFirstInTableOrder) {
  const struct {
    const char* name;
    char16_t code;  // 0: not found
  } cases[] = {
      {"aacute", 0xE1}, {"Aacute", 0xC1},   {"AACUTE", 0xC1},    {"aAcute", 0xC1},
      {"nbsp", 32},     {"NBSP", 32},       {"amp", 38},         {"lt", 60},
      {"copy", 0xA9},   {"dagger", 0x2020}, {"Dagger", 0x2021},  {"DAGGER", 0x2020},
      {"rArr", 0x21D2}, {"RARR", 0x2192},   {"thetasym", 0x3D1}, {"apos", 0},
      {"", 0},          {"ampx", 0},
  };
  for (const auto& c : cases) {
    const HtmlEntity* entity = HtmlEntityTable::Find(c.name);
    EXPECT_EQ(entity ? entity->code : 0, c.code) << c.name;
  }
}

}  // namespace
}  // namespace Toveld
