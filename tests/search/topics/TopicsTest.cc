// The topic tree of a collection: topics.xml read into the tree with its
// log lines, ids handed out at run time, children in order, and the chains
// of parents that topic restrictions walk, also through a broken file.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/dom/DOMException.hpp>

#include "runtime/FSDirectory.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "runtime/XMLPlatformScope.h"
#include "search/topics/TopicChain.h"
#include "search/topics/TopicsFile.h"
#include "search/topics/TopicsImpl.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {
namespace {

// Gives each test a folder of its own for topics.xml and a server tree whose general log starts
// out empty, so the tests can compare the whole log text.
class TopicsTest : public testing::Test {
 protected:
  // Replaces the file under an existing tree as well. The tree shows the new content after Reload.
  void WriteTopics(const std::string& body) { WriteWholeFile(folder.Child("topics.xml"), body); }

  Ref<TopicsImpl> Load(const std::string& body) {
    WriteTopics(body);
    return MakeRef<TopicsImpl>(directory);
  }

  static std::vector<int32_t> ChildIds(const Ref<Topic>& topic) {
    // The vector starts with a null entry on purpose. The loop below dereferences each entry, so
    // the helper works only if GetChildren replaces the old content instead of appending to it.
    std::vector<Ref<Topic>> children{nullptr};
    topic->GetChildren(children);
    std::vector<int32_t> ids;
    for (const Ref<Topic>& child : children) ids.push_back(child->GetId());
    return ids;
  }

  // Collects the ids from the topic itself up through its parents, in the order in which
  // TopicChain yields them. An intact tree ends with 0, the root.
  static std::vector<int32_t> ChainIds(Topics& tree, int32_t id) {
    std::vector<int32_t> ids;
    for (const Ref<Topic>& topic : TopicChain(tree, tree.FindTopic(id))) ids.push_back(topic->GetId());
    return ids;
  }

  std::string GeneralLog() const { return server.GeneralLogLines(); }

  ScopedServerTree server;
  TempFolder folder;
  // Must stay below `folder`, since members are initialized in declaration order and this one
  // reads the folder's path.
  Ref<Directory> directory = MakeRef<FSDirectory>(folder.WidePath(), false);
};

std::string TopicXml(const std::string& id, const std::string& name, const std::string& parent) {
  return "<Topic id=\"" + id + "\"><Name>" + name + "</Name><SuperTopic>" + parent + "</SuperTopic></Topic>\n";
}

TEST_F(TopicsTest, WithoutTopicsXmlTheTreeIsTheRootAlone) {
  auto tree = MakeRef<TopicsImpl>(directory);
  Ref<Topic> root = tree->FindTopic(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetId(), 0);
  // The root names itself as its parent, so a walk up the parents cannot use a missing parent as
  // its end.
  EXPECT_EQ(root->GetParentId(), 0);
  EXPECT_EQ(root->GetName(), u"Root");
  EXPECT_FALSE(root->HasChildren());
  EXPECT_FALSE(root->HasLevel());
  EXPECT_FALSE(tree->FindTopic(1));
  // With no larger id in the tree, the first id handed out is 65537.
  EXPECT_EQ(tree->AddTopic(0, u"First", -1), 65537);
  // A missing topics.xml is a normal state and leaves no log line.
  EXPECT_EQ(GeneralLog(), "");
}

TEST_F(TopicsTest, LoadsTopicsUnderTheirParentsInFileOrder) {
  const std::string longName(3000, 'n');
  // Far longer than an ordinary name, to show that the text arrives whole and is not cut.
  auto tree = Load("<Catalogue><Topics Root=\"First root\"/><Topics Root=\"All subjects\">\n" + TopicXml("20", "Sports", "0") +
                   TopicXml("10", "Arts", "0") + TopicXml("30", "Football", "20") + TopicXml("15", longName, "20") +
                   TopicXml("5", "Tennis", "20") + "</Topics></Catalogue>");
  // Of the two Topics elements, the later one's Root attribute names the root.
  EXPECT_EQ(tree->FindTopic(0)->GetName(), u"All subjects");
  EXPECT_EQ(ChildIds(tree->FindTopic(0)), (std::vector<int32_t>{20, 10}));
  // The ids fall while the file goes on, so an order by id would give 5, 15, 30 and fail here.
  EXPECT_EQ(ChildIds(tree->FindTopic(20)), (std::vector<int32_t>{30, 15, 5}));
  EXPECT_EQ(tree->FindTopic(15)->GetName(), WidenLatin1(longName));
  EXPECT_EQ(tree->FindTopic(30)->GetParentId(), 20);
  EXPECT_EQ(ChainIds(*tree, 30), (std::vector<int32_t>{30, 20, 0}));
  EXPECT_EQ(GeneralLog(), "");
}

TEST_F(TopicsTest, IncompleteTopicsAreLoggedAndSkipped) {
  auto tree = Load(
      "<Topics>\n"
      "<Topic/>\n"
      "<Topic id=\"5\"><Name>Alone</Name></Topic>\n"
      "<Topic><Name>Nameless id</Name><SuperTopic>0</SuperTopic></Topic>\n"
      "<Topic other=\"x\"><SuperTopic>3</SuperTopic></Topic>\n"
      "<Topic id=\"6\"><Name></Name><SuperTopic>0</SuperTopic></Topic>\n" +
      TopicXml("7", "Early", "8") + TopicXml("8", "Late", "0") + "</Topics>");
  // The lines follow the file. "Has no information" appears for the two elements without
  // attributes, while the one with an unrelated attribute gets just its list of missing parts. An
  // empty Name counts as missing, as for topic 6. Topic 7 is complete but names parent 8, which
  // comes later: a parent has to be read before its children.
  EXPECT_EQ(GeneralLog(),
            "Topic in Topics.xml has no information.\n"
            "Error in topics.xml file.  missing: Topic ID Topic Name Topic Super Topic\n"
            "Error in topic ID 5.  missing:  Topic Super Topic\n"
            "Topic in Topics.xml has no information.\n"
            "Error in topic name Nameless id.  missing: Topic ID\n"
            "Error in topic with parent ID 3.  missing: Topic ID Topic Name\n"
            "Error in topic ID 6.  missing:  Topic Name\n"
            "Topic id 7 has undefined parent 8\n");
  EXPECT_EQ(ChildIds(tree->FindTopic(0)), std::vector<int32_t>{8});
  for (int32_t id : {5, 6, 7}) EXPECT_FALSE(tree->FindTopic(id)) << id;
}

TEST_F(TopicsTest, ErrorsEndTheReadingAndKeepWhatWasRead) {
  WriteTopics("<Topics>" + TopicXml("1", "One", "0") + TopicXml("2", "Two", "0") + TopicXml("3", "Three", "0") +
              "</Topics>");
  // The test's own DOM exception needs the library.
  XMLPlatformScope platform;
  std::vector<int32_t> reported;
  // The parameter is `auto` so that the throw below keeps the exact type of the error, which
  // decides the log line that Read writes.
  auto readThrowing = [&](auto error) {
    reported.clear();
    TopicsFile::Read(
        *directory, [](const WString&) {},
        [&](const TopicsFile::Entry& entry) {
          // Thrown from inside the callback at the second of three topics: 1 has been reported by
          // then, and 3 must not be. Read has to swallow the error, or it would escape into the
          // test.
          if (entry.id == 2) throw error;
          reported.push_back(entry.id);
        });
  };
  readThrowing(xercesc::DOMException(xercesc::DOMException::NOT_FOUND_ERR));
  EXPECT_EQ(reported, std::vector<int32_t>{1});
  readThrowing(std::runtime_error("broken"));
  EXPECT_EQ(reported, std::vector<int32_t>{1});
  const std::string log = GeneralLog();
  const std::string domError = "DOM Error during parsing topics.xml.   Message: ";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(log.rfind(domError, 0), 0u) << log;
  // The first line must be longer than the fixed prefix, which shows that some message text
  // follows it.
  EXPECT_GT(log.find('\n'), domError.size()) << "the library's text for the error";
  EXPECT_NE(log.find("\nAn unknown error occured during parsing topics.xml.\n"), std::string::npos) << log;
}

// The second Topic element is not closed, so the file is not well formed. The tree must still be
// built and have its root.
TEST_F(TopicsTest, AMalformedFileIsReportedByTheParser) {
  auto tree = Load("<Topics>" + TopicXml("1", "One", "0") + "<Topic id=\"2\"></Topics>");
  EXPECT_EQ(GeneralLog().rfind("Error parsing 'topics.xml' message: ", 0), 0u) << GeneralLog();
  EXPECT_TRUE(tree->FindTopic(0));
}

TEST_F(TopicsTest, AddedIdsComeAfterEveryIdTheTreeHasHeld) {
  auto large = Load("<Topics>" + TopicXml("70000", "Large", "0") + TopicXml("12", "Small", "70000") + "</Topics>");
  // One above the highest id in the file, although the parent is 12.
  EXPECT_EQ(large->AddTopic(12, u"Added", 2), 70001);

  auto small = Load("<Topics>" + TopicXml("65535", "Below", "0") + "</Topics>");
  // 65535 lies below the starting point, so it does not change the first id, 65537.
  EXPECT_EQ(small->AddTopic(65535, u"First", 1), 65537);
  EXPECT_EQ(small->AddTopicWithText(0, u"Second", u"a text"), 65538);
  small->Reload();
  EXPECT_FALSE(small->FindTopic(65537));
  // The reload dropped 65537 and 65538 from the tree, but their ids are not given out a second
  // time.
  EXPECT_EQ(small->AddTopic(0, u"After reload", 0), 65539);

  WriteTopics("<Topics>" + TopicXml("80000", "Larger", "0") + "</Topics>");
  small->Reload();
  // A reload that brings in a higher id raises the next one: 80000 in the file gives 80001.
  EXPECT_EQ(small->AddTopic(0, u"After larger", 0), 80001);
}

TEST_F(TopicsTest, AddingPutsTheTopicUnderItsParent) {
  auto tree = Load("<Topics>" + TopicXml("1", "One", "0") + "</Topics>");
  Ref<Topic> one = tree->FindTopic(1);
  // An unknown parent yields -1 and uses up no id, as the next topic still gets 65537.
  EXPECT_EQ(tree->AddTopic(99, u"Orphan", 1), -1);
  const int32_t leveled = tree->AddTopic(1, u"Leveled", 3);
  const int32_t texted = tree->AddTopicWithText(1, u"Texted", u"Its text");
  EXPECT_EQ(leveled, 65537);
  EXPECT_EQ(texted, 65538);
  EXPECT_EQ(ChildIds(one), (std::vector<int32_t>{leveled, texted}));
  EXPECT_TRUE(tree->FindTopic(leveled)->HasLevel());
  EXPECT_EQ(tree->FindTopic(leveled)->GetText(), u"");
  EXPECT_FALSE(tree->FindTopic(texted)->HasLevel());
  EXPECT_EQ(tree->FindTopic(texted)->GetText(), u"Its text");
  EXPECT_EQ(ChainIds(*tree, texted), (std::vector<int32_t>{texted, 1, 0}));

  // A topic handed out outlives a reload that drops it from the tree.
  tree->Reload();
  EXPECT_FALSE(tree->FindTopic(leveled));
  // The old object keeps the children it had, while the reloaded tree holds just what the file
  // lists.
  EXPECT_EQ(ChildIds(one), (std::vector<int32_t>{leveled, texted}));
  EXPECT_EQ(tree->FindTopic(1)->GetName(), u"One");
}

TEST_F(TopicsTest, ATopicRedefinedUnderItsDescendantEndsTheChainWalk) {
  // The second 1 replaces the first in the map and hangs below 2, whose
  // parent is 1 again: the parents run in a circle. 4 names itself.
  auto tree = Load("<Topics>" + TopicXml("1", "One", "0") + TopicXml("2", "Two", "1") + TopicXml("1", "One again", "2") +
                   TopicXml("4", "Four", "0") + TopicXml("4", "Four again", "4") + "</Topics>");
  EXPECT_EQ(tree->FindTopic(1)->GetName(), u"One again");
  EXPECT_EQ(ChildIds(tree->FindTopic(2)), std::vector<int32_t>{1});

  // Installed after the load, so that the lines counted below come from the chain walks.
  CapturingLogSink log;
  LogSinkScope scope(&log);
  // The walk ends before a topic it has already yielded: 2, 1, then 2 again. The root is not
  // reached.
  EXPECT_EQ(ChainIds(*tree, 2), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(ChainIds(*tree, 1), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ChainIds(*tree, 4), std::vector<int32_t>{4});
  const std::vector<CapturingLogSink::Line> lines = log.Lines();
  // One line for each of the three walks. The first is the walk from 2.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(lines[0].text, "The parents of topic 2 run in a circle at topic 2");
}

TEST_F(TopicsTest, AFileTopicWithIdZeroIsSkipped) {
  auto tree = Load("<Topics Root=\"Everything\">" + TopicXml("1", "One", "0") + TopicXml("0", "New root", "0") +
                   TopicXml("2", "Two", "1") + "</Topics>");
  // Skipping costs nothing else: the root keeps the name from the Root attribute, and topic 2
  // after the skipped entry is still read.
  EXPECT_EQ(GeneralLog(), "Topic id 0 in topics.xml is the root topic and is skipped\n");
  Ref<Topic> root = tree->FindTopic(0);
  EXPECT_EQ(root->GetName(), u"Everything");
  EXPECT_EQ(ChildIds(root), std::vector<int32_t>{1});
  EXPECT_EQ(ChainIds(*tree, 2), (std::vector<int32_t>{2, 1, 0}));
}

}  // namespace
}  // namespace Toveld::Testing
