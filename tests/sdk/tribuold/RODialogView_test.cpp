#include <gtest/gtest.h>

#include "platform/foundation/text.h"
#include "platform/security/trust.h"
#include "platform/ui/image.h"
#include "platform/ui/presented_alerts.h"
#include "sdk/tribuold/RODialogView.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/ROResponseItem.h"
#include "tribuold_fixture.h"

namespace talvenor {
namespace {

using platform::Rect;

class PublishPhotoTest : public testing::TribuOldTest {
 protected:
  void SetUp() override {
    TribuOldTest::SetUp();
    tribu_ = Tribu::newTriBu();
  }
  void TearDown() override {
    // A dialog left in this list stays alive after its test, so it is emptied before the fixture's
    // own tear-down.
    RODialogView::shownControllers().clear();
    TribuOldTest::TearDown();
  }

  // Looks only at the window's direct subviews, where the dialog is added beside its background
  // view.
  std::shared_ptr<RODialogView> shownDialog() const {
    for (const auto& view : window_->subviews()) {
      if (auto dialog = std::dynamic_pointer_cast<RODialogView>(view)) return dialog;
    }
    return nullptr;
  }
  platform::PresentedAlerts& alerts() { return platform::Application::sharedApplication()->presentedAlerts(); }

  std::shared_ptr<Tribu> tribu_;
  // A 2×2 picture needs 2 × 2 × 4 = 16 bytes, four per pixel, all set to 200.
  std::shared_ptr<platform::Image> picture_ = platform::Image::imageWithPixels(2, 2, std::vector<std::uint8_t>(16, 200));
};

TEST_F(PublishPhotoTest, TheDialogShowsOnTheWindowWithItsPartsLaidOut) {
  storeSession(testing::kLin);
  tribu_->publishPhotoSimplyWithImage(picture_, "雪");
  const auto dialog = shownDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->bounds().size, (platform::Size{300, 440}));
  EXPECT_EQ(dialog->logoBarView()->frame(), (Rect{10, 10, 270, 25}));
  EXPECT_EQ(dialog->closeButton()->frame(), (Rect{260, 10, 30, 25}));
  // The internal view starts under the 25-high logo bar at 10 + 25 = 35, and its 395 height ends
  // at 430, 10 short of the dialog's 440.
  EXPECT_EQ(dialog->internalView()->frame(), (Rect{10, 35, 280, 395}));
  // The background view is the window's first subview, so it lies behind the dialog.
  EXPECT_EQ(window_->subviews().front(), dialog->dialogBackgroundView());
  const auto model = std::static_pointer_cast<ROPublishPhotoDialogModel>(dialog->dialogModel());
  const auto internal = model->internal();
  // Layout is lazy, so the upload button has its frame only after this.
  internal->layoutIfNeeded();
  EXPECT_EQ(internal->uploadButton()->frame(), (Rect{140, 355, 60, 30}));
  // "雪" is one character though three UTF-8 bytes, so the counter counts characters.
  EXPECT_EQ(internal->captionLimitLabel()->text(), "1/140");
  EXPECT_EQ(internal->photoImageView()->image(), picture_);
  // The user's name and head picture come from users.getInfo.
  ASSERT_TRUE(testing::runUntil([&] { return internal->userNameLabel()->text() == "田小园"; }));
  ASSERT_TRUE(testing::runUntil([&] { return internal->headImageView()->image() != nullptr; }));
  // The close button acts on touch-down; the second of running lets the dismissal finish before
  // the window is checked.
  dialog->closeButton()->sendActionsForControlEvents(platform::kControlEventTouchDown);
  testing::runFor(1);
  EXPECT_FALSE(shownDialog());
}

TEST_F(PublishPhotoTest, TheCaptionCounterAndTheLimit) {
  storeSession(testing::kLin);
  tribu_->publishPhotoSimplyWithImage(picture_, "");
  const auto model = std::static_pointer_cast<ROPublishPhotoDialogModel>(shownDialog()->dialogModel());
  const auto internal = model->internal();
  // Waiting for the user-info reply keeps its arrival from landing in the middle of the rows
  // below.
  ASSERT_TRUE(testing::runUntil([&] { return model->userName().has_value(); }));
  testing::runFor(0.5);
  struct Row {
    size_t length;
    std::string text;
    bool red;
  };
  for (const Row& row : {Row{0, "0/140", false}, Row{140, "140/140", false}, Row{141, "141/140", true}}) {
    std::string caption;
    for (size_t i = 0; i < row.length; ++i) caption += "雪";
    internal->captionTextView()->setText(caption);
    // Setting the text alone is not relied on to refresh the counter, so the tips are recomputed
    // explicitly.
    internal->setCaptionLimitTips();
    EXPECT_EQ(internal->captionLimitLabel()->text(), row.text);
    EXPECT_EQ(internal->captionLimitLabel()->textColor(),
              row.red ? platform::Color::redColor() : platform::Color::darkGrayColor());
  }
  // 141 characters: the alert, nothing sent.
  const size_t callsBefore = restCalls().size();
  // The caption is still the 141 characters of the loop's last row.
  internal->doUpload();
  ASSERT_TRUE(alerts().front());
  EXPECT_EQ(alerts().front()->promptTitle(), "提示");
  EXPECT_EQ(alerts().front()->promptMessage(), "照片描述不能超过140字符");
  alerts().pressButton("确定");
  testing::runFor(1);
  // The second of running gives any request time to go out before the calls are counted.
  EXPECT_EQ(restCalls().size(), callsBefore);
}

TEST_F(PublishPhotoTest, UploadErrorsShowTheirMessagesAndTheDialogStays) {
  storeSession(testing::kLin);
  tribu_->publishPhotoSimplyWithImage(picture_, "雪");
  const auto dialog = shownDialog();
  const auto model = std::static_pointer_cast<ROPublishPhotoDialogModel>(dialog->dialogModel());
  ASSERT_TRUE(testing::runUntil([&] { return model->userName().has_value(); }));
  struct Row {
    int code;
    std::string message;
  };
  // Every row cans the same error_msg, so each text other than 20104's comes from the code and not
  // from the server; 20102 and 20103 differ only by the code in parentheses.
  const Row rows[] = {
      {20100, "您所选择的相册已删除，请重新选择相册"},
      {20101, "上传照片失败，请稍后重试"},
      {20102, "暂不支持此格式照片，请重新选择（20102）"},
      {20103, "暂不支持此格式照片，请重新选择（20103）"},
      {20105, "请输入相册密码"},
      {20104, "照片过大"},
  };
  for (const auto& row : rows) {
    server_->knobs().clear();
    cannedReply("/restserver.do", R"({"error_code":)" + std::to_string(row.code) +
                                      R"(,"error_msg":"照片过大","request_args":[{"key":"method","value":"photos.upload"}]})");
    // Alerts already in the history are skipped, so only those raised by this upload are searched.
    const size_t shown = alerts().history().size();
    model->upload();
    EXPECT_TRUE(dialog->loadingView());
    // A user-info reply still on its way may meet the same canned error
    // and be dropped or shown; the upload's own message must come.
    const auto shownMessage = [&] {
      const auto& history = alerts().history();
      for (size_t i = shown; i < history.size(); ++i) {
        if (history[i]->promptMessage() == row.message) return true;
      }
      return false;
    };
    ASSERT_TRUE(testing::runUntil(shownMessage)) << row.code;
    // Dismisses the upload's alert and any a user-info reply added, so the next row starts with
    // none shown.
    while (alerts().front() && alerts().pressButton("确定")) {
    }
    EXPECT_FALSE(dialog->loadingView());
    EXPECT_TRUE(shownDialog());
  }
}

TEST_F(PublishPhotoTest, AReplyWithoutUsersChangesNothingAndOtherViewsDoNotDismiss) {
  storeSession(testing::kLin);
  // An empty array carries no user, so the name stays unset and the label empty.
  cannedReply("/restserver.do", "[]");
  tribu_->publishPhotoSimplyWithImage(picture_, "雪");
  const auto dialog = shownDialog();
  const auto model = std::static_pointer_cast<ROPublishPhotoDialogModel>(dialog->dialogModel());
  ASSERT_TRUE(testing::runUntil([&] { return !restCalls().empty(); }));
  testing::runFor(1);
  EXPECT_FALSE(model->userName());
  EXPECT_EQ(model->internal()->userNameLabel()->text().value_or(""), "");
  // This second dialog is never shown; it only stands as the view whose loading view was hidden,
  // and the shown dialog must ignore it.
  auto other = RODialogView::dialogViewWithModel(RODialogModel::modelWithTribu(tribu_));
  model->dialogLoadingViewWasHidden(*other);
  EXPECT_TRUE(shownDialog());
}

TEST_F(PublishPhotoTest, WaitingForTheSignInEndsUnseenWhenItIsCancelled) {
  // No session is stored, so publishing opens the sign-in page and the dialog waits in the list
  // instead of on the window.
  tribu_->publishPhotoSimplyWithImage(picture_, "雪");
  ASSERT_EQ(RODialogView::shownControllers().size(), 1u);
  std::weak_ptr<RODialogView> waiting = RODialogView::lastShown();
  EXPECT_FALSE(shownDialog());
  auto page = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(page);
  // Cancelling the sign-in removes the waiting dialog from the list, which was its last owner.
  tribu_->authDialog(*page, kROOperateCancelled);
  EXPECT_TRUE(RODialogView::shownControllers().empty());
  EXPECT_FALSE(waiting.lock());
  EXPECT_FALSE(shownDialog());
}

TEST_F(PublishPhotoTest, EndToEndAuthoriseThenPublishAndTheSuccessFades) {
  environment_.set(platform::Trust::kTrustAnchorsVariable, peers::defaultPeerTrustAnchorsPath());
  testing::VirtualClock clock;
  // The ampersand and the non-ASCII character check that the caption survives the multipart body
  // unchanged.
  tribu_->publishPhotoSimplyWithImage(picture_, "雪 & rain");
  auto page = ROWebDialogViewController::lastShown();
  ASSERT_TRUE(page);
  ASSERT_TRUE(testing::runUntil([&] { return page->webView()->pageText().find("授权") != std::string::npos; }));
  ASSERT_TRUE(page->webView()->tapLinkWithText(std::string("授权 ") + testing::kLin.username));
  ASSERT_TRUE(testing::runUntil([&] { return shownDialog() != nullptr; }));
  const auto dialog = shownDialog();
  const auto model = std::static_pointer_cast<ROPublishPhotoDialogModel>(dialog->dialogModel());
  model->internal()->doUpload();
  ASSERT_TRUE(testing::runUntil([&] {
    for (const auto& call : restCalls()) {
      if (call.header("Content-Type").find("multipart") != std::string::npos) return true;
    }
    return false;
  }));
  // After a successful upload the dialog removes itself; the virtual clock carries it through its
  // fade.
  ASSERT_TRUE(testing::runUntil([&] { return !shownDialog(); }));
  bool uploaded = false;
  for (const auto& call : restCalls()) {
    // The multipart part header is written as `name = "method"`, with spaces around the equals
    // sign, then a blank line and the value.
    uploaded |= call.body.find("name = \"method\"\r\n\r\nphotos.upload") != std::string::npos &&
                call.body.find("雪 & rain") != std::string::npos;
  }
  EXPECT_TRUE(uploaded);
}

TEST_F(PublishPhotoTest, AReplyForADismissedDialogReachesNothing) {
  storeSession(testing::kLin);
  peers::Knob stall;
  stall.pathPrefix = "/restserver.do";
  // Stalling after zero bytes holds every /restserver.do reply before any of it is sent.
  stall.stallAfterBytes = 0;
  server_->knobs().add(stall);
  tribu_->publishPhotoSimplyWithImage(picture_, "雪");
  std::weak_ptr<RODialogModel> model = shownDialog()->dialogModel();
  ASSERT_TRUE(testing::runUntil([&] { return server_->knobs().stalledCount() >= 1; }));
  testing::runFor(1);  // the entrance is over
  // Dismissing without animation frees the model at once, which the expired weak pointer confirms.
  shownDialog()->dismiss(false);
  EXPECT_FALSE(model.lock());
  server_->knobs().clear();
  // The held user-info reply now arrives for a dialog that is gone, and no alert may come of it.
  server_->knobs().releaseStalls();
  testing::runFor(1);
  EXPECT_FALSE(alerts().front());
}

}  // namespace
}  // namespace talvenor
