// The user's banks' edit screen: choosing rows, the refusals, deleting
// banks with their database rows, folders and records for the user and for
// the signed-out state, the deleted-banks record and the tab's answer.
#include <gtest/gtest.h>

#include "catalogue/users_banks_fixture.h"
#include "net/SignleDownLoad.h"
#include "platform/foundation/notification_center.h"

namespace talvenor::testing {
namespace {

using platform::Value;

// The download singleton outlives each test, so its pause flag is reset on teardown to keep one
// test's flag out of the next.
class EditBanksTest : public UsersBanksTest {
 protected:
  void TearDown() override {
    SignleDownLoad::sampleSignleDownLoad()->setPasuse(false);
    UsersBanksTest::TearDown();
  }
};

// Bank rows are made for user "7" and for the signed-out state "". The records are keyed by owner
// plus bank id, where "0" stands for the signed-out owner.
TEST_F(EditBanksTest, SelectAllThenDeleteRemovesEveryBankEverywhere) {
  signIn("7");
  const std::filesystem::path caches = platform::searchPathForDirectory(platform::SearchPathDirectory::Caches);
  std::ofstream(caches / "outside.txt") << "not a bank";
  for (const char* id : {"41", "42"}) {
    addBank("7", id);
    addBank("", id);
    makeBankFolder("7", id);
    makeBankFolder("", id);
    // An update the scan found, kept by bank id alone.
    TalvenorClient::setUpdateUrlinfo(
        platform::Dictionary::make({{"update", Value(platform::Array::make({Value(std::string("/") + id + ".db")}))}}),
        id);
    for (const std::string owner : {"7", "0"}) {
      saveRowRecord(owner + id, rowRecord(id, "2"));
      TalvenorClient::setquestioninfo(platform::Dictionary::make({{"questionId", Value("3")}}), owner + id);
      TalvenorClient::setdownloadfileinfo(platform::Dictionary::make({{"path", Value("7")}}), owner + id);
    }
  }
  // Keeps the userInfo of the delete notification so its MARR indexes can be checked.
  platform::DictionaryRef posted;
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      kDeleteExamNotification, nullptr, [&](const platform::Notification& note) { posted = note.userInfo; });
  openEditor();
  ASSERT_EQ(editor_->mArr_dataView1().size(), 2u);
  // The second row's select button carries tag 2.
  EXPECT_EQ(editor_->mArr_dataView1()[1]->selectButton()->tag(), 2);
  editor_->btn_selectAll();
  deleteAndConfirm();

  EXPECT_TRUE(bankIds("7").empty());
  EXPECT_TRUE(bankIds("").empty());
  for (const char* id : {"41", "42"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(std::filesystem::exists(bankFolder("7", id)));
    EXPECT_FALSE(std::filesystem::exists(bankFolder("", id)));
    // The update record is keyed by bank id alone, so one clear covers both owners.
    EXPECT_TRUE(isCleared(TalvenorClient::readUpdateUrlinfo(id)));
    for (const std::string owner : {"7", "0"}) {
      EXPECT_TRUE(isCleared(TalvenorClient::readDownloadVideoinfo(owner + id)));
      EXPECT_TRUE(isCleared(TalvenorClient::readquestioninfo(owner + id)));
      EXPECT_TRUE(isCleared(TalvenorClient::readdownloadfileinfo(owner + id)));
    }
  }
  EXPECT_TRUE(std::filesystem::exists(caches / "outside.txt"));
  EXPECT_EQ(deletedRecordIds(), (std::vector<std::string>{"41", "42"}));
  ASSERT_TRUE(posted);
  // MARR lists the positions of the deleted rows, 0 and 1, and they are checked in their formatted
  // form.
  auto indexes = posted->objectForKey("MARR").asArray();
  ASSERT_TRUE(indexes);
  EXPECT_EQ(platform::format("%@", indexes->objectAtIndex(0)), "0");
  EXPECT_EQ(platform::format("%@", indexes->objectAtIndex(1)), "1");
  // The tab removed the rows and went back to its root, closing the editor.
  EXPECT_TRUE(tab_->childViewControllers().empty());
  EXPECT_TRUE(tab_->mArr_dataView().empty());
  appear();
  EXPECT_FALSE(tab_->emptyView()->isHidden());
}

// The deleted-banks record is replaced on each deletion, not added to.
TEST_F(EditBanksTest, TwoDeletionsInARowLeaveTheRecordWithTheSecondOnly) {
  for (const char* id : {"41", "42", "43"}) addBank("", id);
  openEditor();
  chooseRow(0);
  deleteAndConfirm();
  EXPECT_EQ(deletedRecordIds(), std::vector<std::string>{"41"});
  openEditor();
  ASSERT_EQ(editor_->mArr_dataView1().size(), 2u);
  // With "41" gone, row 1 of the reopened editor is "43", which leaves only "42".
  chooseRow(1);
  deleteAndConfirm();
  EXPECT_EQ(deletedRecordIds(), std::vector<std::string>{"43"});
  EXPECT_EQ(bankIds(""), std::vector<std::string>{"42"});
}

// Nothing chosen, or the flag set while parts are fetched, each refuses with its own message and
// no confirmation.
TEST_F(EditBanksTest, RefusalsWhileFetchingAndWithNothingChosen) {
  addBank("", "41");
  openEditor();
  editor_->btn_deleteSelect();
  EXPECT_EQ(takeMessage(), "请先选择需要删除的文件");
  EXPECT_FALSE(confirmation());

  chooseRow(0);
  chooseRow(0);  // a second tap lets the row go again
  EXPECT_FALSE(editor_->mArr_dataView1()[0]->selectButton()->isSelected());
  chooseRow(0);
  SignleDownLoad::sampleSignleDownLoad()->setPasuse(true);  // parts are being fetched
  editor_->btn_deleteSelect();
  EXPECT_EQ(takeMessage(), "请暂停任务后再进行删除");
  EXPECT_FALSE(confirmation());

  // Paused, the bank can go; a cancelled confirmation keeps it.
  SignleDownLoad::sampleSignleDownLoad()->setPasuse(false);
  editor_->btn_deleteSelect();
  auto alert = confirmation();
  ASSERT_TRUE(alert);
  platform::Button cancel;
  editor_->btn_Cancel_Clicked(cancel, *alert);
  settle();
  EXPECT_FALSE(confirmation());
  EXPECT_EQ(bankIds(""), std::vector<std::string>{"41"});
  deleteAndConfirm();
  EXPECT_TRUE(bankIds("").empty());
}

TEST_F(EditBanksTest, BackRefreshesTheTabAndCloses) {
  addBank("", "41");
  openEditor();
  // Going back closes the editor, and the tab is left with its one remaining row.
  editor_->back();
  settle();
  EXPECT_TRUE(tab_->childViewControllers().empty());
  EXPECT_EQ(tab_->mArr_dataView().size(), 1u);
}

// A bank whose id is "../x" is not deleted and no file under the caches directory is removed,
// while "41" beside it is still deleted.
TEST_F(EditBanksTest, ABankWhoseIdIsNoFolderNameTouchesNoFile) {
  const std::filesystem::path caches = platform::searchPathForDirectory(platform::SearchPathDirectory::Caches);
  std::filesystem::create_directories(caches / "x");
  std::ofstream(caches / "x" / "kept.txt") << "outside the bank folders";
  addBank("", "../x");
  addBank("", "41");
  openEditor();
  editor_->btn_selectAll();
  deleteAndConfirm();
  EXPECT_TRUE(std::filesystem::exists(caches / "x" / "kept.txt"));
  EXPECT_EQ(bankIds(""), std::vector<std::string>{"../x"}) << "the row stays, nothing else is touched";
}

}  // namespace
}  // namespace talvenor::testing
