// The bank menu: the online menu's replies, the offline sections of both
// fixture banks, entry labels and their stored heights, the dashed lines,
// row taps, and the "more" pop-up menu's entries.
#include "practice/FirstInTheQuestionBankController.h"

#include <gtest/gtest.h>

#include "bank_menu_fixture.h"
#include "platform/ui/image_view.h"
#include "platform/ui/table_view_cell.h"
#include "practice/VC_Performance.h"
#include "practice/VC_Set.h"
#include "practice/VC_WrongQuestions.h"
#include "store/TalvenorClient.h"
#include "ui/PopMenu.h"

namespace talvenor::testing {
namespace {

// The rows mix number and string flags and Types, null and empty typeNames, data that is a string
// or an object, a flag "x" with a null name, and a row with no flag.
constexpr const char* kMixedMenu = R"({"status":1,"QuemMenu":[
  {"flag":1,"name":"章节练习","ModuleName":"Chapter","MenuManageButtonID":"101","data":[
    {"Type":1,"typeName":"第一章","Name":"第一章","typeID":"1001","PaperType":"","ClassTypeid":"1001"},
    {"Type":"2","typeName":null,"Name":"练习一","typeID":"5001","PaperType":"4","ClassTypeid":""}]},
  {"flag":-1,"name":"错题重做","ModuleName":"Wronredo","MenuManageButtonID":"104","data":[]},
  {"flag":"2","name":"模拟试卷","ModuleName":"Examtest","MenuManageButtonID":"102","data":[
    {"Type":2,"typeName":"","Name":"试卷","typeID":"6001","PaperType":"2","ClassTypeid":""}]},
  {"flag":"-2","name":"我的收藏","ModuleName":"FileManager","MenuManageButtonID":"105","data":"none"},
  {"flag":"x","name":null,"ModuleName":"Examtest","data":{}},
  {"name":"没有标志","data":[]}]})";

// Rows with flags 1 and "2", flag "x" and no flag become sections. Rows with flags -1 and "-2" go
// to otherArr, and a null name lists as "". A string status "1" is accepted. A reply that is not
// JSON, or has status 0, shows kMenuReplyErrorMessage. A dropped connection shows
// kMenuNetworkErrorMessage, and a non-array QuemMenu leaves both lists empty without a message.
TEST_F(BankMenuTest, OnlineRepliesFillTheListOrSayWhyNot) {
  struct Case {
    const char* name;
    TestResponse reply;
    std::vector<std::string> sections;
    std::vector<std::string> others;
    const char* message;  // "" for none
  };
  TestResponse dropped;
  dropped.drop = TestResponse::Drop::BeforeHeaders;
  const std::vector<Case> cases = {
      {"mixed flags", TestResponse::text(kMixedMenu), {"章节练习", "模拟试卷", "", "没有标志"}, {"错题重做", "我的收藏"}, ""},
      {"all negative",
       TestResponse::text(R"({"status":"1","QuemMenu":[{"flag":-3,"name":"成绩统计"},{"flag":"-1","name":"错题重做"}]})"),
       {},
       {"成绩统计", "错题重做"},
       ""},
      {"\"QuemMenu\" not an array", TestResponse::text(R"({"status":1,"QuemMenu":"x"})"), {}, {}, ""},
      {"not JSON", TestResponse::text("<html>busy</html>"), {}, {}, kMenuReplyErrorMessage},
      {"status 0", TestResponse::text(R"({"status":0,"QuemMenu":[{"flag":1,"name":"A"}]})"), {}, {},
       kMenuReplyErrorMessage},
      {"transport failure", dropped, {}, {}, kMenuNetworkErrorMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeds showMenus so that the later check proves showMenu is made equal to it in every case.
    cache_->setMArr_showMenus(platform::Array::make({platform::Value("menus of the bank page")}));
    server_.route("POST", kMenuPath, c.reply);
    // Counting earlier requests keeps the check to this case's requests.
    const std::size_t before = requestsTo(kMenuPath).size();
    auto menu = openMenu("41", true);
    if (*c.message) {
      EXPECT_TRUE(messageShown(c.message));
    }
    // The loading view is gone in every case, failures included.
    EXPECT_FALSE(root_->view()->viewWithTag(kMenuLoadingTag));
    EXPECT_EQ(titles(menu->dataArr, "name"), c.sections);
    EXPECT_EQ(titles(menu->otherArr, "name"), c.others);
    EXPECT_EQ(menu->myTableView->numberOfSections(), static_cast<long>(c.sections.size()));
    EXPECT_EQ(cache_->str_examid(), "41");
    EXPECT_EQ(cache_->mArr_showMenu(), cache_->mArr_showMenus());
    // The one form field, URL-encoded.
    const auto sent = requestsTo(kMenuPath);
    // (A connection dropped before any reply may be tried once more.)
    ASSERT_GT(sent.size(), before);
    EXPECT_EQ(sent.back().body, "questionID=41");
    menu->backBtnClicked();
    runFor(0.5);
  }
}

// 第一章, with Type 1, has an arrow and blue text (0, 132, 202). 练习一, with a null typeName, falls
// back to its Name, while 试卷's empty typeName stays "". Each row is its stored height plus 20
// tall.
TEST_F(BankMenuTest, OnlineLabelsFallBackToTheNameOnlyWhenNullAndChaptersGetArrows) {
  menuReply(kMixedMenu);
  auto menu = openMenu("41", true);
  struct Case {
    platform::IndexPath row;
    std::string text;
    bool chapter;
  };
  for (const Case& c : {Case{{0, 0}, "第一章", true}, Case{{0, 1}, "练习一", false}, Case{{1, 0}, "", false}}) {
    SCOPED_TRACE(c.text);
    auto cell = menu->myTableView->cellForRowAtIndexPath(c.row);
    ASSERT_TRUE(cell);
    const auto& parts = cell->contentView()->subviews();
    auto label = std::static_pointer_cast<platform::Label>(parts.front());
    EXPECT_EQ(label->text(), c.text);
    EXPECT_EQ(parts.size(), c.chapter ? 2u : 1u);
    EXPECT_EQ(label->textColor() == platform::Color::fromRGB255(0, 132, 202), c.chapter);
    const double stored = menu->storedHeight(c.row);
    // Printed with %f, the stored height must equal the measured height of the text.
    EXPECT_EQ(platform::format("%f", stored), BankMenuScreen::measuredHeight(c.text));
    EXPECT_DOUBLE_EQ(menu->myTableView->rectForRowAtIndexPath(c.row).size.height, stored + 20);
  }
  // Sections past the data, or without an array of entries, have no rows.
  EXPECT_EQ(menu->myTableView->numberOfRowsInSection(2), 0);
}

// Offline headers are section names after three spaces, and sections of Type "1" give their rows
// arrows. Other rows are read with the key "Name" here, where the online reply uses "name". Bank
// 42 has two empty labels, an empty section and two rows named 错题重做.
TEST_F(BankMenuTest, OfflineSectionsOfBothBanks) {
  struct Section {
    std::string header;
    std::string type;
    std::vector<std::string> labels;
  };
  struct Case {
    const char* bank;
    std::vector<Section> sections;
    std::vector<std::string> others;
  };
  const std::vector<Case> cases = {
      {"41",
       {{"   历年真题", "2", {"2013年初级会计实务真题"}},
        {"   章节练习", "1", {"第一章 会计概述", "第二章 资产"}},
        {"   模拟试卷", "2", {"初级会计实务 模拟试卷（一）"}}},
       {"错题重做", "我的收藏", "成绩统计"}},
      {"42",
       {{"   历年真题", "2", {"2014年经济法基础真题", "", ""}},
        {"   模拟试卷", "2", {"经济法基础 模拟试卷（一）"}},
        {"   空目录", "2", {}},
        {"   专题练习", "1", {"第一专题 无内容"}}},
       {"错题重做", "我的收藏", "成绩统计", "错题重做"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bank);
    auto menu = openMenu(c.bank, false);
    ASSERT_EQ(menu->dataArr->count(), c.sections.size());
    EXPECT_EQ(titles(menu->otherArr, "Name"), c.others);
    ASSERT_TRUE(cache_->mArr_showMenu());
    // The cache's showMenu list holds the sections and the other rows together.
    EXPECT_EQ(cache_->mArr_showMenu()->count(), c.sections.size() + c.others.size());
    for (std::size_t s = 0; s < c.sections.size(); ++s) {
      const auto& expected = c.sections[s];
      SCOPED_TRACE(expected.header);
      const long section = static_cast<long>(s);
      EXPECT_EQ(menu->dataArr->objectAtIndex(s).asDictionary()->objectForKey("Type").stringValue(), expected.type);
      auto header = menu->tableViewViewForHeaderInSection(*menu->myTableView, section);
      EXPECT_EQ(std::static_pointer_cast<platform::Label>(header->subviews().front())->text(), expected.header);
      ASSERT_EQ(menu->myTableView->numberOfRowsInSection(section), static_cast<long>(expected.labels.size()));
      for (std::size_t r = 0; r < expected.labels.size(); ++r) {
        const platform::IndexPath path{section, static_cast<long>(r)};
        // Scrolls to each row first so that its cell exists when fetched.
        menu->myTableView->scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::Top, false);
        auto cell = menu->myTableView->cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        auto label = std::static_pointer_cast<platform::Label>(cell->contentView()->subviews().front());
        EXPECT_EQ(label->text(), expected.labels[r]);
        EXPECT_EQ(cell->contentView()->subviews().size(), expected.type == "1" ? 2u : 1u);
        EXPECT_EQ(platform::format("%f", menu->storedHeight(path)), BankMenuScreen::measuredHeight(expected.labels[r]));
        // Dashed lines under the label; the last row's sits a point higher,
        // the first row has one above too.
        const double h = label->frame().size.height;
        const bool last = r + 1 == expected.labels.size();
        const auto& lines = label->layer().sublayers();
        ASSERT_EQ(lines.size(), r == 0 ? 2u : 1u);
        // Lines sit 10 below the label, or 9 for the last row, and the first row has a second line
        // at (-10, -10).
        EXPECT_EQ(lines[0]->frame(), platform::Rect(0, h + (last ? 9 : 10), 280, 2.5));
        if (r == 0) {
          EXPECT_EQ(lines[1]->frame(), platform::Rect(-10, -10, 280, 2.5));
        }
        // Each line draws exactly one dashed stroke: dashes 5 on and 5 off, width 2.5, colour
        // (196, 189, 151).
        const auto& stroke = lines[0]->contents()->drawnOperations();
        ASSERT_EQ(stroke.size(), 1u);
        EXPECT_EQ(stroke[0].kind, platform::DrawOperation::Kind::StrokePath);
        EXPECT_EQ(stroke[0].lineDash, (std::vector<double>{5, 5}));
        EXPECT_DOUBLE_EQ(stroke[0].lineWidth, 2.5);
        EXPECT_EQ(stroke[0].strokeColor, platform::Color::fromRGB255(196, 189, 151));
      }
    }
    EXPECT_FALSE(messageShowing());
    menu->backBtnClicked();
    runFor(0.5);
  }
}

TEST_F(BankMenuTest, ABankWithoutMenuRowsGivesAnEmptyListWithoutAMessage) {
  // Bank 43 has no download folder: both reads find nothing.
  auto menu = openMenu("43", false);
  EXPECT_EQ(menu->dataArr->count(), 0u);
  EXPECT_EQ(menu->otherArr->count(), 0u);
  // Even with nothing read, showMenu exists as an empty list.
  ASSERT_TRUE(cache_->mArr_showMenu());
  EXPECT_TRUE(cache_->mArr_showMenu()->empty());
  EXPECT_FALSE(messageShowing());
}

// The more button is 60 by 48 at x 260. The table starts at y 68 and is 568 − 68 − 42 = 458 tall.
// After the appear calls, the table, dataArr and count of heights must be unchanged.
TEST_F(BankMenuTest, TheLayoutIsBuiltOnceAndComingBackReloadsNothing) {
  auto menu = openMenu("41", false);
  const auto table = menu->myTableView;
  ASSERT_TRUE(table);
  EXPECT_EQ(menu->v_navbar->tag(), kBankMenuTitleBarTag);
  EXPECT_EQ(menu->titleLabel->text(), "初级会计实务");
  EXPECT_EQ(menu->btn_more->frame(), platform::Rect(260, 0, 60, 48));
  // The dots spread over 35 points, and each has radius 3.
  EXPECT_DOUBLE_EQ(menu->btn_more->pointsWidth(), 35);
  EXPECT_EQ(menu->btn_more->pointRadius(), 3);
  EXPECT_EQ(table->frame(), platform::Rect(0, 68, 320, 568 - 68 - 42));
  const auto sections = menu->dataArr;
  const auto heights = menu->heightCellRowHeightArr->count();
  menu->viewWillAppear(false);
  menu->viewDidAppear(false);
  EXPECT_EQ(menu->myTableView, table);
  EXPECT_EQ(menu->dataArr, sections);
  EXPECT_EQ(menu->heightCellRowHeightArr->count(), heights);
}

// Drawing the button gives one white fill whose arcs are full circles of radius 3 at y 24, half
// the 48-point height.
TEST_F(BankMenuTest, TheMoreDotsAreThreeWholeWhiteDiscs) {
  auto menu = openMenu("41", false);
  platform::DrawingContext context(menu->btn_more->bounds().size);
  platform::DrawingContext::pushContext(&context);
  menu->btn_more->drawRect(menu->btn_more->bounds());
  platform::DrawingContext::popContext();
  ASSERT_EQ(context.operations().size(), 1u);
  const auto& fill = context.operations()[0];
  EXPECT_EQ(fill.kind, platform::DrawOperation::Kind::FillPath);
  EXPECT_EQ(fill.fillColor, platform::Color::whiteColor());
  std::vector<double> centres;
  for (const auto& element : fill.path) {
    if (element.kind != platform::PathElement::Kind::Arc) continue;
    centres.push_back(element.point.x);
    EXPECT_DOUBLE_EQ(element.radius, 3);
    EXPECT_DOUBLE_EQ(element.point.y, 24);
    EXPECT_NEAR(std::abs(element.endAngle - element.startAngle), 2 * 3.141592653589793, 1e-9);
  }
  // The 35-point spread is centred in the 60-point width, so left = 12.5. The first centre is 12.5
  // + 35/3 ≈ 24.17 and the last is 47.5.
  const double left = (60 - 35) / 2.0;
  EXPECT_EQ(centres.size(), 3u);
  EXPECT_NEAR(centres[0], left + 35.0 / 3, 1e-9);
  EXPECT_NEAR(centres[2], left + 35, 1e-9);
}

}  // namespace
}  // namespace talvenor::testing
