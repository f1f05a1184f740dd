/*
 * Checks three small helpers. TreeViewNode's starting state and setters come first.
 * AttributedLabel's handling of attribute ranges and its flipped text drawing come next. Last is
 * the MyUniversal singleton: its running folder-size total, its removal helpers, its full-set book
 * folder and its open and close transitions. The MyUniversal cases use SandboxTest paths and purge
 * the singleton after each case.
 */
#include <gtest/gtest.h>

#include "shell/AttributedLabel.h"
#include "shell/MyUniversal.h"
#include "shell/TreeViewNode.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/drawing_context.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Color;
using platform::Data;
using platform::FileManager;

// A new node starts collapsed at level 0 with an empty but mutable children array, so children can
// be added without creating one first.
TEST(TreeViewNodeTest, NewNodeIsCollapsedWithoutChildren) {
  TreeViewNode node;
  EXPECT_FALSE(node.isExpanded());
  ASSERT_TRUE(node.nodeChildren());
  EXPECT_TRUE(node.nodeChildren()->isMutable());
  EXPECT_EQ(node.nodeChildren()->count(), 0u);
  EXPECT_EQ(node.nodeLevel(), 0u);
  node.setNodeLevel(2);
  node.setIsExpanded(true);
  node.setNodeObject(platform::Value("英语"));
  EXPECT_EQ(node.nodeLevel(), 2u);
  EXPECT_TRUE(node.isExpanded());
  EXPECT_EQ(node.nodeObject(), platform::Value("英语"));
}

// The default paragraph style is 5-point line spacing with left alignment. setColor ignores any
// range that starts at or past the end, runs past it, or starts below zero, so index 4 stays red
// after the three blue calls.
TEST(AttributedLabelTest, RangesOutsideTheTextAreIgnored) {
  auto label = AttributedLabel::create(platform::Rect(0, 0, 200, 40));
  EXPECT_EQ(label->backgroundColor(), Color::clearColor());
  label->setText(std::string("abcde"));
  ASSERT_TRUE(label->attString());
  const auto style = label->attString()->attributesAtIndex(0).paragraphStyle;
  ASSERT_TRUE(style);
  EXPECT_EQ(style->lineSpacing, 5.0);
  EXPECT_EQ(style->alignment, platform::TextAlignment::Left);

  label->setColor(Color::redColor(), 4, 1);
  EXPECT_EQ(label->attString()->attributesAtIndex(4).foregroundColor, Color::redColor());
  EXPECT_FALSE(label->attString()->attributesAtIndex(3).foregroundColor);
  label->setColor(Color::blueColor(), 5, 1);
  label->setColor(Color::blueColor(), 4, 2);
  label->setColor(Color::blueColor(), -1, 1);
  EXPECT_EQ(label->attString()->attributesAtIndex(4).foregroundColor, Color::redColor());

  // Checks that setStyle(1, 1, 1) leaves underline style 1 at index 1 and that the font applies
  // from index 0.
  label->setFont(platform::Font::fontWithName("Arial", 12), 0, 2);
  label->setStyle(1, 1, 1);
  EXPECT_EQ(label->attString()->attributesAtIndex(0).font, platform::Font::fontWithName("Arial", 12));
  EXPECT_EQ(label->attString()->attributesAtIndex(1).underlineStyle, 1);

  // Setting no text drops the attributed string altogether rather than leaving it empty.
  label->setText(std::nullopt);
  EXPECT_FALSE(label->attString());
}

// One text operation is drawn. Its transform flips the y axis (d = -1) while the text matrix stays
// identity, so the flip alone turns the text upright.
TEST(AttributedLabelTest, DrawsItsLinesInAFlippedSpace) {
  auto label = AttributedLabel::create(platform::Rect(0, 0, 200, 40));
  label->setText(std::string("hello"));
  const auto drawn = label->drawnOperations();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn.front().kind, platform::DrawOperation::Kind::Text);
  EXPECT_EQ(drawn.front().text, "hello");
  EXPECT_EQ(drawn.front().transform.d, -1);
  EXPECT_TRUE(drawn.front().textMatrix.isIdentity());
}

class MyUniversalTest : public SandboxTest {
 protected:
  // Purging after each case gives the next case a fresh singleton whose running total starts at
  // zero.
  ~MyUniversalTest() override { MyUniversal::pergeInstance(); }
};

// fileSizeForDir adds into a total kept by the instance. The first call gives 100 + 23 = 123, the
// second 246, and a missing folder adds nothing.
TEST_F(MyUniversalTest, SizesAddUpAcrossCalls) {
  const FileManager& files = FileManager::defaultManager();
  const std::string folder = sandbox().documents() + "/tree";
  ASSERT_TRUE(files.createDirectoryAtPath(folder + "/sub", true));
  ASSERT_TRUE(files.writeData(Data(100, 1), folder + "/a", true));
  ASSERT_TRUE(files.writeData(Data(23, 1), folder + "/sub/b", true));
  auto universal = MyUniversal::getInstance();
  EXPECT_EQ(MyUniversal::getInstance(), universal);
  EXPECT_EQ(universal->fileSizeForDir(folder), 123u);
  EXPECT_EQ(universal->fileSizeForDir(folder), 246u);
  EXPECT_EQ(universal->fileSizeForDir(folder + "/missing"), 246u);
  MyUniversal::pergeInstance();
  EXPECT_EQ(MyUniversal::getInstance()->size(), 0u);
}

// removeAllFilesForDir deletes files but keeps the now-empty "sub". removeAllContentsForDir
// deletes folders too, yet keeps the top folder itself.
TEST_F(MyUniversalTest, RemovingFilesKeepsFoldersAndRemovingContentsDoesNot) {
  const FileManager& files = FileManager::defaultManager();
  const std::string folder = sandbox().documents() + "/tree";
  ASSERT_TRUE(files.createDirectoryAtPath(folder + "/sub", true));
  ASSERT_TRUE(files.writeData(Data(1, 1), folder + "/a", true));
  ASSERT_TRUE(files.writeData(Data(1, 1), folder + "/sub/b", true));
  auto universal = MyUniversal::getInstance();
  universal->removeAllFilesForDir(folder);
  EXPECT_EQ(files.subpathsAtPath(folder), std::vector<std::string>{"sub"});
  universal->removeAllContentsForDir(folder);
  EXPECT_TRUE(files.subpathsAtPath(folder).empty());
  EXPECT_TRUE(files.fileExistsAtPath(folder));
}

// The full-set folder is caches/public/<bookId>, and the existence check reports true only once
// that folder is there.
TEST_F(MyUniversalTest, FullSetFolderAndTransitions) {
  EXPECT_EQ(MyUniversal::getFullSetInfoPathWithBookId("41"), sandbox().caches() + "/public/41");
  EXPECT_FALSE(MyUniversal::isExiteFullSerInfoBooksWithBookId("41"));
  ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(sandbox().caches() + "/public/41", true));
  EXPECT_TRUE(MyUniversal::isExiteFullSerInfoBooksWithBookId("41"));

  auto view = platform::View::create();
  // The open transition returns the same view and records one animation, so history holds exactly
  // the open and close entries.
  EXPECT_EQ(MyUniversal::addAnimationOpenWithView(view), view);
  MyUniversal::addAnimationCloseWithView(view);
  const auto& history = view->layer().animationHistory();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].second.subtype, platform::kTransitionFromTop);
  EXPECT_EQ(history[0].second.duration, 0.2);
  EXPECT_EQ(history[1].second.type, platform::kTransitionFromBottom);
  EXPECT_EQ(history[1].second.subtype, platform::kTransitionFromRight);
  EXPECT_EQ(history[1].second.timingFunction, platform::kTimingEaseIn);
}

}  // namespace
}  // namespace talvenor::testing
