// The publish-photo dialog: its content view and its model.
#include "platform/foundation/collections.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/graphics/font.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"
#include "platform/ui/touch.h"
#include "sdk/tribuold/ROBaseDialogViewController.h"
#include "sdk/tribuold/RODialogView.h"
#include "sdk/tribuold/ROError.h"
#include "sdk/tribuold/ROGlobalStyle.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/ROResponseItem.h"
#include "sdk/tribuold/Tribu.h"

namespace talvenor {

using platform::Rect;

namespace {

// The cap widths keep the picture's edges unscaled when the view stretches. If the picture is
// missing, the result is an image view with no image.
std::shared_ptr<platform::ImageView> stretched(const char* name, int left, int top) {
  auto picture = platform::Image::imageNamed(name);
  return std::make_shared<platform::ImageView>(picture ? picture->stretchableImageWithLeftCapWidth(left, top)
                                                       : nullptr);
}

// A negative amount grows the rectangle: inset({10,10,50,50}, -8) gives {2,2,66,66}, the head
// frame around the head picture.
Rect inset(const Rect& rect, double by) {
  return Rect{rect.origin.x + by, rect.origin.y + by, rect.size.width - 2 * by, rect.size.height - 2 * by};
}

std::shared_ptr<platform::Button> smallButton(const char* title) {
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setTitle(std::string(title), platform::kControlStateNormal);
  button->titleLabel()->setFont(platform::Font::systemFontOfSize(15));
  button->setBackgroundImage(platform::Image::imageNamed("small-button-normal.png"), platform::kControlStateNormal);
  return button;
}

void showAlert(const std::string& title, const std::string& message) {
  // No delegate is given, so the single "确定" button only dismisses the alert.
  auto alert = std::make_shared<platform::AlertView>(title, message, std::weak_ptr<platform::AlertViewDelegate>(),
                                                     "确定");
  alert->show();
}

// The coded upload failures' messages.
std::optional<std::string> uploadMessage(long code) {
  // Codes other than these five get no message here, and dealWithError falls back to the error's
  // localized description.
  switch (code) {
    case 20100: return "您所选择的相册已删除，请重新选择相册";
    case 20101: return "上传照片失败，请稍后重试";
    case 20102: return "暂不支持此格式照片，请重新选择（20102）";
    case 20103: return "暂不支持此格式照片，请重新选择（20103）";
    case 20105: return "请输入相册密码";
    default: return std::nullopt;
  }
}

}  // namespace

// ---- ROPublishPhotoInternal ----

std::shared_ptr<ROPublishPhotoInternal> ROPublishPhotoInternal::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<ROPublishPhotoInternal>(frame);
  // build takes shared_from_this for the buttons' weak captures, which needs a shared pointer to
  // own the view first; this is why construction happens in two steps.
  view->build();
  return view;
}

ROPublishPhotoInternal::ROPublishPhotoInternal(const Rect& frame) : View(frame) {
  setBackgroundColor(ROGlobalStyle::tribuPageColor());
  setAutoresizesSubviews(true);
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  setContentMode(platform::ContentMode::Redraw);
}

void ROPublishPhotoInternal::build() {
  // Subviews are added in this order, so later ones draw above earlier ones; the head frame, added
  // last, lies over the head picture.
  optionBackgroundView_ = stretched("bottom-bar.png", 1, 5);
  addSubview(optionBackgroundView_);
  userNameLabel_ = std::make_shared<platform::Label>();
  userNameLabel_->setFont(platform::Font::systemFontOfSize(18));
  userNameLabel_->setBackgroundColor(platform::Color::clearColor());
  addSubview(userNameLabel_);
  headImageView_ = ROImageView::initWithFrame(Rect{10, 10, 50, 50});
  addSubview(headImageView_);
  photoBackgroundView_ = stretched("photo-frame.png", 4, 4);
  addSubview(photoBackgroundView_);
  photoImageView_ = std::make_shared<platform::ImageView>();
  photoImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
  addSubview(photoImageView_);
  captionBackgroundView_ = stretched("input-frame.png", 10, 10);
  addSubview(captionBackgroundView_);
  captionTextView_ = std::make_shared<platform::TextView>();
  captionTextView_->setDelegate(this);
  captionTextView_->setBackgroundColor(platform::Color::clearColor());
  captionTextView_->setFont(platform::Font::systemFontOfSize(14));
  addSubview(captionTextView_);
  uploadButton_ = smallButton("上传");
  cancelButton_ = smallButton("取消");
  // The button actions hold the view weakly, so they do not keep it alive, and a tap that arrives
  // after it is gone does nothing.
  std::weak_ptr<ROPublishPhotoInternal> weak = std::static_pointer_cast<ROPublishPhotoInternal>(shared_from_this());
  uploadButton_->addTarget(
      this, [weak](platform::Control&) { if (auto self = weak.lock()) self->doUpload(); },
      platform::kControlEventTouchUpInside);
  cancelButton_->addTarget(
      this, [weak](platform::Control&) { if (auto self = weak.lock()) self->doCancel(); },
      platform::kControlEventTouchUpInside);
  addSubview(uploadButton_);
  addSubview(cancelButton_);
  captionLimitLabel_ = std::make_shared<platform::Label>();
  captionLimitLabel_->setBackgroundColor(platform::Color::clearColor());
  captionLimitLabel_->setFont(platform::Font::systemFontOfSize(12));
  captionLimitLabel_->setTextColor(platform::Color::darkGrayColor());
  captionLimitLabel_->setTextAlignment(platform::TextAlignment::Right);
  addSubview(captionLimitLabel_);
  headBackgroundView_ = std::make_shared<platform::ImageView>(platform::Image::imageNamed("head-frame.png"));
  addSubview(headBackgroundView_);
}

void ROPublishPhotoInternal::setDialogModel(const std::shared_ptr<ROPublishPhotoDialogModel>& model) {
  model_ = model;
  // Without a model the caption and photo are cleared. The counter is then refreshed from the text
  // just set.
  captionTextView_->setText(model ? model->caption().value_or("") : "");
  photoImageView_->setImage(model ? model->photo() : nullptr);
  setCaptionLimitTips();
}

void ROPublishPhotoInternal::setCaptionLimitTips() {
  // The count uses UTF-16 units, as upload does, so the counter and the upload check agree; a
  // count above kCaptionLimit turns the label red.
  const auto count = static_cast<int>(platform::utf16Length(captionTextView_->text()));
  captionLimitLabel_->setText(platform::format("%d/140", count));
  captionLimitLabel_->setTextColor(count > kCaptionLimit ? platform::Color::redColor()
                                                         : platform::Color::darkGrayColor());
}

void ROPublishPhotoInternal::doUpload() {
  if (auto model = model_.lock()) model->upload();
}

void ROPublishPhotoInternal::doCancel() {
  if (auto model = model_.lock()) model->cancel();
}

void ROPublishPhotoInternal::layoutSubviews() {
  const int orientation = roStatusBarOrientation();
  // Orientation values 3 and 4 take the horizontal layout; every other value takes the vertical
  // one.
  if (orientation == 3 || orientation == 4) {
    setHorizontalFrame();
  } else {
    setVerticalFrame();
  }
}

void ROPublishPhotoInternal::setVerticalFrame() {
  const platform::Size size = frame().size;
  userNameLabel_->setFrame(Rect{70, 10, 200, 23});
  headImageView_->setFrame(Rect{10, 10, 50, 50});
  // The head frame is derived from the head picture's frame, so it must be set after that frame.
  headBackgroundView_->setFrame(inset(headImageView_->frame(), -8));
  captionBackgroundView_->setFrame(Rect{10, 70, 260, 120});
  captionTextView_->setFrame(inset(captionBackgroundView_->frame(), 2));
  captionTextView_->setContentSize(captionTextView_->frame().size);
  photoBackgroundView_->setFrame(Rect{10, 202.5, 260, 130});
  photoImageView_->setFrame(inset(photoBackgroundView_->frame(), 4));
  uploadButton_->setFrame(Rect{140, 355, 60, 30});
  cancelButton_->setFrame(Rect{210, 355, 60, 30});
  captionLimitLabel_->setFrame(Rect{190, 50, 80, 20});
  // Only the bottom bar follows the view's own size; every other subview uses fixed coordinates.
  optionBackgroundView_->setFrame(Rect{0, size.height - 50, size.width, 50});
}

void ROPublishPhotoInternal::setHorizontalFrame() {
  const platform::Size size = frame().size;
  userNameLabel_->setFrame(Rect{70, 0, 340, 23});
  headImageView_->setFrame(Rect{10, 5, 50, 50});
  headBackgroundView_->setFrame(inset(headImageView_->frame(), -8));
  captionBackgroundView_->setFrame(Rect{70, 25, 355, 55});
  captionTextView_->setFrame(inset(captionBackgroundView_->frame(), 4));
  captionTextView_->setContentSize(captionTextView_->frame().size);
  photoBackgroundView_->setFrame(Rect{70, 87.5, 200, 100});
  photoImageView_->setFrame(inset(photoBackgroundView_->frame(), 4));
  uploadButton_->setFrame(Rect{290, 200, 60, 30});
  cancelButton_->setFrame(Rect{360, 200, 60, 30});
  captionLimitLabel_->setFrame(Rect{345, 5, 80, 20});
  optionBackgroundView_->setFrame(Rect{0, size.height - 40, size.width, 40});
}

void ROPublishPhotoInternal::touchesBegan(const platform::TouchSet& touches, const platform::Event* event) {
  View::touchesBegan(touches, event);
  // keywordHidden_ is set only in textViewDidEndEditing and is not cleared in this file, so once
  // editing has ended this method only passes touches on.
  if (keywordHidden_ || touches.empty()) return;
  const platform::Point at = (*touches.begin())->locationInView(this);
  const Rect caption = captionTextView_->frame();
  // The bounds are half-open, so a touch on the caption's right or bottom edge counts as outside
  // and ends editing.
  const bool inside = at.x >= caption.origin.x && at.x < caption.origin.x + caption.size.width &&
                      at.y >= caption.origin.y && at.y < caption.origin.y + caption.size.height;
  if (!inside) textViewShouldEndEditing(*captionTextView_);
}

bool ROPublishPhotoInternal::textViewShouldEndEditing(platform::TextView& textView) {
  textView.resignFirstResponder();
  return true;
}

void ROPublishPhotoInternal::textViewDidEndEditing(platform::TextView& textView) {
  keywordHidden_ = true;
  // The caption is scrolled back to its top when editing ends.
  textView.setContentOffset(platform::Point{0, 0});
}

// ---- ROPublishPhotoDialogModel ----

std::shared_ptr<ROPublishPhotoDialogModel> ROPublishPhotoDialogModel::modelWithTribu(std::shared_ptr<Tribu> tribu) {
  return std::make_shared<ROPublishPhotoDialogModel>(std::move(tribu));
}

ROPublishPhotoDialogModel::ROPublishPhotoDialogModel(std::shared_ptr<Tribu> tribu) : RODialogModel(std::move(tribu)) {
  setTitle(kTitle);
  setCloseEnable(true);
}

std::shared_ptr<platform::View> ROPublishPhotoDialogModel::dialogInternal() {
  if (!internal_) {
    internal_ = ROPublishPhotoInternal::initWithFrame(Rect{});
    // The model is handed over only after internal_ is set, so the setInteralUserInfo call that
    // follows finds the view; the view keeps the model only weakly.
    internal_->setDialogModel(self());
    setInteralUserInfo();
  }
  return internal_;
}

void ROPublishPhotoDialogModel::setInteralUserInfo() {
  if (!internal_) return;
  // The view is filled only when both name and head URL are known. Otherwise a user-info request
  // goes out, and its answer, in tribuRequestDidReturnResponse, calls this method again.
  if (headUrl_ && userName_) {
    internal_->userNameLabel()->setText(*userName_);
    // setImageUrl restarts the load and its retry count, so it is called only when the URL differs
    // from the one already shown.
    if (internal_->headImageView()->imageUrl() != headUrl_) internal_->headImageView()->setImageUrl(*headUrl_);
    return;
  }
  requestUserInfo();
}

void ROPublishPhotoDialogModel::requestUserInfo() {
  if (tribu()) tribu()->getUsersInfo(std::make_shared<ROUserInfoRequestParam>(), self());
}

void ROPublishPhotoDialogModel::upload() {
  // The caption is taken from the text view while it exists; otherwise the stored caption is kept,
  // and an unset caption becomes "".
  caption_ = internal_ ? internal_->captionTextView()->text() : caption_.value_or("");
  // A caption of, say, 141 UTF-16 units only raises an alert: no loading view appears and no
  // request is sent.
  if (platform::utf16Length(caption_.value_or("")) > static_cast<size_t>(ROPublishPhotoInternal::kCaptionLimit)) {
    showAlert("提示", "照片描述不能超过140字符");
    return;
  }
  // The loading view is shown with its tips before the request goes out, and wasLoaded false marks
  // it as still running.
  setTips("上传中...");
  setIsLoading(true);
  setWasLoaded(false);
  dialogShowLoadingView();
  auto param = std::make_shared<ROPublishPhotoRequestParam>();
  param->caption = caption_;
  param->imageFile = photo_;
  if (tribu()) tribu()->publishPhoto(param, self());
}

void ROPublishPhotoDialogModel::cancel() {
  if (auto view = dialogView()) view->dismiss(true);
}

void ROPublishPhotoDialogModel::uploadSuccess() {
  // wasLoaded true shows the finished state in the same loading view. When that view is later
  // hidden, dialogLoadingViewWasHidden dismisses the dialog.
  setTips("上传成功");
  setWasLoaded(true);
  dialogShowLoadingView();
}

void ROPublishPhotoDialogModel::dealWithError(const platform::ErrorRef& error) {
  if (!error) return;
  // A known upload code gives its own message; any other error shows its localized description.
  showAlert("", uploadMessage(error->code()).value_or(ROError::localizedDescription(*error)));
}

void ROPublishPhotoDialogModel::dialogLoadingViewWasHidden(RODialogView& view) {
  const auto own = dialogView();
  // Only this model's own dialog view is dismissed; reports about any other view are ignored.
  if (own.get() == &view) own->dismiss(true);
}

void ROPublishPhotoDialogModel::tribuRequestDidReturnResponse(Tribu& tribu, const ROResponseRef& response) {
  if (!response) return;
  if (response->error()) {
    // Errors from any other request, such as the user-info one, are dropped here; only
    // publish-photo errors reach the failure handling.
    if (std::dynamic_pointer_cast<ROPublishPhotoRequestParam>(response->param())) {
      tribuRequestFailWithError(tribu, response->error());
    }
    return;
  }
  const platform::Value& root = response->rootObject();
  // An array root is read as the user-info answer, and only its first user is used. An empty
  // array, or a first entry that is not a user item, changes nothing.
  if (const auto users = root.asArray()) {
    if (users->empty()) return;
    const auto user = users->firstObject().asObjectOf<ROUserResponseItem>();
    if (!user) return;
    userName_ = user->name;
    headUrl_ = user->tinyUrl;
    setInteralUserInfo();
    return;
  }
  // Any other root counts as a finished upload only when it is a publish-photo item; anything else
  // is ignored.
  if (root.asObjectOf<ROPublishPhotoResponseItem>()) uploadSuccess();
}

void ROPublishPhotoDialogModel::tribuRequestFailWithError(Tribu& tribu, const platform::ErrorRef& error) {
  // Reports from a Tribu other than this model's own are ignored.
  if (&tribu != this->tribu().get() || !error) return;
  const bool apiError = error->domain() == ROError::kDomain;
  // Errors outside the API domain always count as upload failures. API errors count only when they
  // name "photos.upload", so a failed user-info call is not shown as an upload failure.
  if (!apiError || ROError::methodForRestApi(*error) == "photos.upload") {
    dialogHideLoadingView();
    dealWithError(error);
  }
}

void ROPublishPhotoDialogModel::authorizeEnded(Tribu& tribu, bool success) {
  if (&tribu != this->tribu().get()) return;
  // The authorization result is passed only to this model's own dialog view, if it still exists.
  if (auto view = dialogView()) view->didTribuAuthorizeSuccess(success);
}

}  // namespace talvenor
