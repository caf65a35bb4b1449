// Stop-word files, the stop-word tests and the language processor table.
#include <gtest/gtest.h>

#include "index/analysis/CJKProcessing.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "index/analysis/LatinLanguages.h"
#include "tests/index/analysis/AnalysisTestUtil.h"

namespace Toveld {
namespace {

using AnalysisTest::AllVariants;
using AnalysisTest::Strings;
using AnalysisTest::TempFolder;

bool IsStop(const LanguageProcessing& p, WStringView word) {
  return p.IsStopWord(word.data(), static_cast<int32_t>(word.size()));
}

TEST(StopWordFileTest, WindowsAndUnixLineEndsReadTheSame) {
  TempFolder crlf, lf;
  crlf.Write("stopwords_en.txt", "the\r\nof\r\n  \r\n\r\nlast");
  lf.Write("stopwords_en.txt", "the\nof\n  \n\nlast");
  for (const TempFolder* folder : {&crlf, &lf}) {
    StopWordSet set;
    ASSERT_TRUE(set.LoadFile(folder->Path() + "/stopwords_en.txt"));
    EXPECT_EQ(set.size(), 5u);
    EXPECT_TRUE(set.Contains(u"the"));
    EXPECT_TRUE(set.Contains(u"of"));
    EXPECT_TRUE(set.Contains(u"  "));  // spaces stay part of the entry
    EXPECT_TRUE(set.Contains(u""));    // an empty line is the empty entry
    EXPECT_TRUE(set.Contains(u"last"));
    EXPECT_EQ(set.LongestLength(), 4);
  }
}

TEST(StopWordFileTest, EntriesAreBytesAsRead) {
  TempFolder folder;
  // A stray CR before CR LF is cut as well; a lone CR inside a line stays.
  folder.Write("list.txt", std::string("The\nnaïve\ncaf\xE9\nab\r\r\nx\ry\nrepeat\nrepeat\n"));
  StopWordSet set;
  ASSERT_TRUE(set.LoadFile(folder.Path() + "/list.txt"));
  EXPECT_TRUE(set.Contains(u"The"));
  EXPECT_FALSE(set.Contains(u"the"));
  // UTF-8 bytes become one unit each, so the word written in UTF-16 is absent.
  EXPECT_FALSE(set.Contains(u"naïve"));
  EXPECT_TRUE(set.Contains(u"na\u00C3\u00AFve"));
  EXPECT_TRUE(set.Contains(u"caf\u00E9"));  // a Latin-1 byte is that unit
  EXPECT_TRUE(set.Contains(u"ab"));
  EXPECT_TRUE(set.Contains(u"x\ry"));
  EXPECT_EQ(set.size(), 6u);  // a repeated line adds nothing
}

TEST(StopWordFileTest, LongLinesArePiecesOf511Units) {
  TempFolder folder;
  folder.Write("list.txt", std::string(600, 'a') + "\n" + std::string(511, 'b') + "\n");
  StopWordSet set;
  ASSERT_TRUE(set.LoadFile(folder.Path() + "/list.txt"));
  EXPECT_TRUE(set.Contains(WString(511, u'a')));
  EXPECT_TRUE(set.Contains(WString(89, u'a')));
  // 511 units and the LF do not fit one piece: the LF alone is the empty entry.
  EXPECT_TRUE(set.Contains(WString(511, u'b')));
  EXPECT_TRUE(set.Contains(u""));
  EXPECT_FALSE(set.Contains(WString(600, u'a')));
  EXPECT_EQ(set.size(), 4u);
  EXPECT_EQ(set.LongestLength(), 511);
}

TEST(StopWordFileTest, MissingFileLeavesTheSetEmpty) {
  TempFolder folder;
  StopWordSet set;
  EXPECT_FALSE(set.LoadFile(folder.Path() + "/absent.txt"));
  EXPECT_EQ(set.size(), 0u);

  // Without any file the English processor works and marks no stop word.
  LanguageProcessingEN english(folder.WidePath());
  EXPECT_FALSE(IsStop(english, u"the"));
  EXPECT_FALSE(english.IsExtraStopWord(u"the"));
  EXPECT_EQ(AllVariants(english, u"the cats"), (Strings{"the/f2", "cats/f2 cat/t2"}));
}

TEST(StopWordTest, FolderNameMayHoldNonAsciiLetters) {
  TempFolder folder;
  const std::filesystem::path sub = std::filesystem::path(folder.Path()) / "st\xC3\xB6p";  // stöp
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  folder.Write("st\xC3\xB6p/stopwords_en.txt", "the\n");
  LanguageProcessingEN english(folder.WidePath() + u"/st\u00F6p");
  EXPECT_TRUE(IsStop(english, u"the"));
}

TEST(StopWordTest, ProbeIsLowerCasedAndEntriesAreNot) {
  TempFolder folder;
  folder.Write("stopwords_en.txt", "the\nAnd\nsmall\n");
  folder.Write("stopwords_en_ext.txt", "also\n");
  LanguageProcessingEN english(folder.WidePath());
  EXPECT_TRUE(IsStop(english, u"The"));
  EXPECT_TRUE(english.IsStopWord(u"The", 3));
  EXPECT_TRUE(english.IsStopWord(u"The", -1));
  EXPECT_TRUE(english.IsStopWord(u"THEORY", 3));  // only the first 3 units
  EXPECT_FALSE(IsStop(english, u"And"));  // capitalised entries never match
  EXPECT_FALSE(IsStop(english, u"and"));
  EXPECT_FALSE(IsStop(english, u"smaller"));  // longer than every entry
  EXPECT_FALSE(english.IsStopWord(nullptr));
  EXPECT_TRUE(english.IsExtraStopWord(u"ALSO"));
  EXPECT_FALSE(english.IsExtraStopWord(u"the"));
  EXPECT_FALSE(IsStop(english, u"also"));
}

TEST(StopWordTest, OnlyEnglishAndCJKHaveExtraStopWords) {
  TempFolder folder;
  for (const char* name : {"stopwords_en.txt", "stopwords_en_ext.txt", "stopwords_fr.txt",
                           "stopwords_it.txt", "stopwords_de.txt", "stopwords_es.txt"}) {
    folder.Write(name, std::string(name) + "\n");
  }
  LanguageProcessorTable table(folder.WidePath());
  const char16_t* own[] = {u"stopwords_en.txt", u"stopwords_fr.txt", u"stopwords_it.txt",
                           u"stopwords_de.txt", u"stopwords_es.txt", u"stopwords_en.txt",
                           u"stopwords_en.txt", u"stopwords_en.txt"};
  for (int32_t language = 0; language < 8; ++language) {
    const LanguageProcessing* p = LanguageProcessorTable::Get(language);
    EXPECT_TRUE(p->IsStopWord(own[language])) << language;
    const bool hasExtra = language == 0 || language >= 5;
    EXPECT_EQ(p->IsExtraStopWord(u"stopwords_en_ext.txt"), hasExtra) << language;
  }
}

TEST(LanguageProcessorTableTest, LanguageNumbersSelectProcessors) {
  TempFolder folder;
  LanguageProcessing* const before = LanguageProcessorTable::Get(0);
  {
    LanguageProcessorTable table(folder.WidePath());
    LanguageProcessing* english = LanguageProcessorTable::Get(0);
    ASSERT_NE(english, nullptr);
    EXPECT_NE(dynamic_cast<LanguageProcessingEN*>(english), nullptr);
    for (int32_t other : {-1, 8, 99}) EXPECT_EQ(LanguageProcessorTable::Get(other), english);
    EXPECT_NE(dynamic_cast<LanguageProcessingFR*>(LanguageProcessorTable::Get(1)), nullptr);
    EXPECT_NE(dynamic_cast<LanguageProcessingIT*>(LanguageProcessorTable::Get(2)), nullptr);
    EXPECT_NE(dynamic_cast<LanguageProcessingDE*>(LanguageProcessorTable::Get(3)), nullptr);
    EXPECT_NE(dynamic_cast<LanguageProcessingES*>(LanguageProcessorTable::Get(4)), nullptr);
    LanguageProcessing* cjk[3];
    for (int32_t i = 0; i < 3; ++i) {
      cjk[i] = LanguageProcessorTable::Get(5 + i);
      ASSERT_NE(dynamic_cast<CJKProcessing*>(cjk[i]), nullptr);
      EXPECT_EQ(AnalysisTest::Words(*cjk[i], u"中文字"), (Strings{"中文", "文字", "字"}));
    }
    EXPECT_NE(cjk[0], cjk[1]);
    EXPECT_NE(cjk[1], cjk[2]);
    EXPECT_NE(cjk[0], cjk[2]);
    EXPECT_EQ(LanguageProcessorTable::DisplayName(0), u"English");
    EXPECT_EQ(LanguageProcessorTable::DisplayName(7), u"Korean");
    EXPECT_EQ(LanguageProcessorTable::DisplayName(8), u"");

    // A nested table takes over until it is destroyed.
    {
      LanguageProcessorTable inner(folder.WidePath());
      EXPECT_NE(LanguageProcessorTable::Get(0), english);
    }
    EXPECT_EQ(LanguageProcessorTable::Get(0), english);
  }
  EXPECT_EQ(LanguageProcessorTable::Get(0), before);
}

// The six lists shipped in the bin folder: present, lower-case, one byte
// per unit, with the entries other parts depend on.
TEST(ShippedStopWordsTest, ListsLoadFromTheBinFolder) {
  const WString bin = DecodeUtf8Strict(TOVELD_BIN_DIR);
  for (const char* name : {"stopwords_en.txt", "stopwords_en_ext.txt", "stopwords_fr.txt",
                           "stopwords_it.txt", "stopwords_de.txt", "stopwords_es.txt"}) {
    StopWordSet set;
    ASSERT_TRUE(set.LoadFile(std::string(TOVELD_BIN_DIR) + "/" + name)) << name;
    EXPECT_GT(set.size(), 50u) << name;
    EXPECT_FALSE(set.Contains(u"")) << name;
  }
  LanguageProcessorTable table(bin);
  const LanguageProcessing* en = LanguageProcessorTable::Get(0);
  EXPECT_TRUE(IsStop(*en, u"The"));
  EXPECT_FALSE(IsStop(*en, u"house"));
  // The stored-word lists write "and" and "of" as markers.
  EXPECT_TRUE(en->IsExtraStopWord(u"and"));
  EXPECT_TRUE(en->IsExtraStopWord(u"of"));
  EXPECT_TRUE(IsStop(*LanguageProcessorTable::Get(1), u"\u00E9t\u00E9"));     // été
  EXPECT_TRUE(IsStop(*LanguageProcessorTable::Get(2), u"perch\u00E9"));       // perché
  EXPECT_TRUE(IsStop(*LanguageProcessorTable::Get(3), u"f\u00FCr"));          // für
  EXPECT_TRUE(IsStop(*LanguageProcessorTable::Get(4), u"m\u00E1s"));          // más
  EXPECT_TRUE(IsStop(*LanguageProcessorTable::Get(5), u"the"));
}

}  // namespace
}  // namespace Toveld
