// The older Tribu client's native dialog kit: RODialogModel (what a dialog
// shows and hears), RODialogView (the framed box on the key window with a
// logo bar, a "关闭" button and loading boxes) and the publish-photo dialog
// (ROPublishPhotoDialogModel with its content view ROPublishPhotoInternal),
// which shows the signed-in user's name and head picture, the photo and an
// editable caption of at most 140 characters, and uploads the photo through
// the Tribu facade.
//
// Ownership: the view owns its model, the model its content view; the
// back pointers are weak. A shown view is kept by its window; a view
// waiting for a sign-in keeps itself. The facade reports to the model
// through a weak pointer, so a reply for a dialog already gone reaches
// nothing.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view.h"
#include "sdk/tribuold/ROImageView.h"
#include "sdk/tribuold/ROSelfOwned.h"
#include "sdk/tribuold/TribuDelegate.h"

namespace talvenor {

class RODialogView;

// Holds what a dialog shows and the hooks its view calls. It derives from enable_shared_from_this
// so that ROPublishPhotoDialogModel::self can hand out a shared pointer of its own type. A model
// must therefore already be held by a shared_ptr before that is used; otherwise shared_from_this
// throws std::bad_weak_ptr.
class RODialogModel : public std::enable_shared_from_this<RODialogModel> {
 public:
  // ROPublishPhotoDialogModel declares a static function of the same name, which hides this one.
  // Calling the base name therefore gives a plain model, with no content view.
  static std::shared_ptr<RODialogModel> modelWithTribu(std::shared_ptr<Tribu> tribu);
  explicit RODialogModel(std::shared_ptr<Tribu> tribu) : tribu_(std::move(tribu)) {}
  virtual ~RODialogModel() = default;

  const std::shared_ptr<Tribu>& tribu() const { return tribu_; }
  // Null when no view was ever set or when the view has since been destroyed. Callers must check
  // the result before using it.
  std::shared_ptr<RODialogView> dialogView() const { return dialogView_.lock(); }
  void setDialogView(std::weak_ptr<RODialogView> view) { dialogView_ = std::move(view); }
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::optional<std::string>& tips() const { return tips_; }
  void setTips(std::optional<std::string> tips) { tips_ = std::move(tips); }
  // These setters only store the flag and redraw nothing. dialogShowLoadingView reads the flags
  // later: wasLoaded picks the fading box over the spinner box.
  bool isLoading() const { return isLoading_; }
  void setIsLoading(bool on) { isLoading_ = on; }
  bool wasLoaded() const { return wasLoaded_; }
  void setWasLoaded(bool on) { wasLoaded_ = on; }
  // Defaults to false, so a base model asks for no close button unless a subclass or caller turns
  // this on.
  bool closeEnable() const { return closeEnable_; }
  void setCloseEnable(bool on) { closeEnable_ = on; }

  // The content view; none in the base.
  virtual std::shared_ptr<platform::View> dialogInternal() { return nullptr; }
  // Nothing without tips; the fading box after a load; else the box with
  // the spinner when loading.
  void dialogShowLoadingView();
  void dialogHideLoadingView();
  // Called once the loading box has gone. The base ignores it; the publish-photo model overrides
  // it to act on the end of an upload.
  virtual void dialogLoadingViewWasHidden(RODialogView& view) { (void)view; }
  // The three appearance hooks are empty in the base. Only dialogViewWillAppear is overridden
  // here, by the publish-photo model, which fills in the user's details before the dialog appears.
  virtual void dialogViewWillAppear() {}
  virtual void dialogViewDidAppear() {}
  virtual void dialogViewWillDisappear() {}

 private:
  std::shared_ptr<Tribu> tribu_;
  // Held weakly. Whether the view is still alive must be checked through dialogView() each time.
  std::weak_ptr<RODialogView> dialogView_;
  std::optional<std::string> title_;
  std::optional<std::string> tips_;
  // All three flags start false: the dialog is not loading, has not loaded and cannot be closed.
  bool isLoading_ = false;
  bool wasLoaded_ = false;
  bool closeEnable_ = false;
};

// Derives from platform::View for drawing and layout, and from ROSelfOwned<RODialogView> for the
// self-keeping that a dialog needs while it waits for a sign-in.
class RODialogView final : public platform::View, public ROSelfOwned<RODialogView> {
 public:
  // Fixed tags, 901 and 902, that mark the logo bar's image and label among its subviews.
  static constexpr int kLogoImageTag = 901;
  static constexpr int kLogoLabelTag = 902;

  static std::shared_ptr<RODialogView> dialogViewWithModel(const std::shared_ptr<RODialogModel>& model);
  RODialogView();
  ~RODialogView() override;

  const std::shared_ptr<RODialogModel>& dialogModel() const { return model_; }
  const std::shared_ptr<platform::View>& internalView() const { return internalView_; }
  // Not an inline accessor like the others, so the backing view is produced in the source rather
  // than read from a stored field.
  std::shared_ptr<platform::View> backgroundView();
  const std::shared_ptr<platform::View>& logoBarView() const { return logoBarView_; }
  const std::shared_ptr<platform::View>& loadingView() const { return loadingView_; }
  // Made when the model allows closing.
  const std::shared_ptr<platform::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<platform::View>& dialogBackgroundView() const { return dialogBackgroundView_; }
  // Tied to the window alone. After removeDialog takes the view off, this turns false, even if the
  // view is still alive elsewhere.
  bool isShown() const { return window() != nullptr; }
  // Reads waiting_, which starts false.
  bool isWaitingForAuthorize() const { return waiting_; }

  void show(bool animated);
  void dismiss(bool animated);
  // The close button always dismisses with animation.
  void touchCloseButton() { dismiss(true); }
  // Takes the view and its window-wide backing off the window.
  void removeDialog();
  void waitForTribuAuthorize();
  void didTribuAuthorizeSuccess(bool success);

  // The spinner flag chooses whether the box spins; the tips text is shown in it.
  void loadingViewShow(bool spinner, const std::string& tips);
  void loadingViewShowAndAutoHideWithTips(const std::string& tips);
  void loadingViewAutoHide();
  void loadingViewHide();

  void deviceOrientationDidChange();
  // The orientation argument is a plain int, in the same units as orientation_.
  bool shouldRotateToOrientation(int orientation) const;
  void sizeToFitOrientation(bool transform);
  void layoutSubviews() override;
  // Starts at 0 until an orientation change is recorded.
  int orientation() const { return orientation_; }

 private:
  // Private set-up shared by the factory. It places the content view, makes the close button only
  // when asked, and uses the title for the logo bar when one is given.
  void initWithInternalView(std::shared_ptr<platform::View> view, bool closeButton,
                            const std::optional<std::string>& title);
  static std::shared_ptr<platform::View> logoBarViewWithTitle(const std::string& title);
  void setVerticalFrame();
  void setHorizontalFrame();
  // The landscape flag chooses between the horizontal and vertical placement of the parts.
  void layoutParts(bool landscape);
  // Hides the parts and makes the 120 × 120 black box (not yet added).
  void startLoadingBox();
  // Shows or hides the dialog's parts together, as used around the loading box.
  void setParts(bool hidden);

  // The strong reference that keeps the model alive for as long as the view lives.
  std::shared_ptr<RODialogModel> model_;
  std::shared_ptr<platform::View> internalView_;
  std::shared_ptr<platform::View> backgroundView_;
  std::shared_ptr<platform::View> logoBarView_;
  std::shared_ptr<platform::View> loadingView_;
  std::shared_ptr<platform::Button> closeButton_;
  std::shared_ptr<platform::View> dialogBackgroundView_;
  // Holds the orientation subscription; deviceOrientationDidChange is the handler this view
  // exposes for it.
  platform::NotificationToken orientationObserver_;
  int orientation_ = 0;
  bool waiting_ = false;
};

class ROPublishPhotoDialogModel;

// The publish-photo dialog's content view. It also serves as the caption text view's delegate, so
// edits and focus changes arrive here.
class ROPublishPhotoInternal final : public platform::View, public platform::TextViewDelegate {
 public:
  // The caption may hold at most 140 characters; setCaptionLimitTips shows what remains of this
  // count.
  static constexpr int kCaptionLimit = 140;
  // Static factory that returns the view already owned by a shared_ptr.
  static std::shared_ptr<ROPublishPhotoInternal> initWithFrame(const platform::Rect& frame);
  explicit ROPublishPhotoInternal(const platform::Rect& frame);

  // Only stores a weak pointer, so this view never keeps the model alive.
  void setDialogModel(const std::shared_ptr<ROPublishPhotoDialogModel>& model);
  // Null once the model has gone. Upload and cancel actions should check it before use.
  std::shared_ptr<ROPublishPhotoDialogModel> dialogModel() const { return model_.lock(); }
  const std::shared_ptr<platform::Label>& userNameLabel() const { return userNameLabel_; }
  const std::shared_ptr<ROImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<platform::ImageView>& photoImageView() const { return photoImageView_; }
  const std::shared_ptr<platform::TextView>& captionTextView() const { return captionTextView_; }
  const std::shared_ptr<platform::Label>& captionLimitLabel() const { return captionLimitLabel_; }
  const std::shared_ptr<platform::Button>& uploadButton() const { return uploadButton_; }
  const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<platform::ImageView>& optionBackgroundView() const { return optionBackgroundView_; }
  // Starts true and turns false as soon as caption editing begins.
  bool isKeywordHidden() const { return keywordHidden_; }

  void setCaptionLimitTips();
  void doUpload();
  void doCancel();
  void layoutSubviews() override;
  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event) override;

  bool textViewShouldEndEditing(platform::TextView& textView) override;
  // Every edit refreshes the limit label, so the count tracks the text as it is typed.
  void textViewDidChange(platform::TextView&) override { setCaptionLimitTips(); }
  void textViewDidBeginEditing(platform::TextView&) override { keywordHidden_ = false; }
  void textViewDidEndEditing(platform::TextView& textView) override;

 private:
  void build();
  void setVerticalFrame();
  void setHorizontalFrame();

  // Weak because the model owns this view. A strong pointer here would form a cycle.
  std::weak_ptr<ROPublishPhotoDialogModel> model_;
  std::shared_ptr<platform::Label> userNameLabel_;
  std::shared_ptr<ROImageView> headImageView_;
  std::shared_ptr<platform::ImageView> photoImageView_;
  std::shared_ptr<platform::TextView> captionTextView_;
  std::shared_ptr<platform::Label> captionLimitLabel_;
  std::shared_ptr<platform::Button> uploadButton_;
  std::shared_ptr<platform::Button> cancelButton_;
  std::shared_ptr<platform::ImageView> headBackgroundView_;
  std::shared_ptr<platform::ImageView> captionBackgroundView_;
  std::shared_ptr<platform::ImageView> photoBackgroundView_;
  std::shared_ptr<platform::ImageView> optionBackgroundView_;
  bool keywordHidden_ = true;
};

// The publish-photo dialog's model. As a TribuDelegate it receives the facade's request replies
// and sign-in outcomes directly.
class ROPublishPhotoDialogModel final : public RODialogModel, public TribuDelegate {
 public:
  // Used as the dialog's title by this class's modelWithTribu.
  static constexpr const char* kTitle = "上传照片至部落";
  // title kTitle, closing allowed.
  static std::shared_ptr<ROPublishPhotoDialogModel> modelWithTribu(std::shared_ptr<Tribu> tribu);
  explicit ROPublishPhotoDialogModel(std::shared_ptr<Tribu> tribu);

  const std::shared_ptr<platform::Image>& photo() const { return photo_; }
  void setPhoto(std::shared_ptr<platform::Image> photo) { photo_ = std::move(photo); }
  const std::optional<std::string>& caption() const { return caption_; }
  void setCaption(std::optional<std::string> caption) { caption_ = std::move(caption); }
  const std::optional<std::string>& userName() const { return userName_; }
  const std::optional<std::string>& headUrl() const { return headUrl_; }
  // The content view made for this model. It may be null before dialogInternal has produced it.
  const std::shared_ptr<ROPublishPhotoInternal>& internal() const { return internal_; }

  // Overrides the base, which returns null, so this dialog gets a content view.
  std::shared_ptr<platform::View> dialogInternal() override;
  void setInteralUserInfo();
  void requestUserInfo();
  void upload();
  void cancel();
  void uploadSuccess();
  void dealWithError(const platform::ErrorRef& error);
  // Pushes the user's name and head picture into the content view just before the dialog appears.
  void dialogViewWillAppear() override { setInteralUserInfo(); }
  void dialogLoadingViewWasHidden(RODialogView& view) override;

  // Both request callbacks take the facade by reference; replies and failures come in separately.
  void tribuRequestDidReturnResponse(Tribu& tribu, const ROResponseRef& response) override;
  void tribuRequestFailWithError(Tribu& tribu, const platform::ErrorRef& error) override;
  // All three sign-in outcomes go through authorizeEnded. Only a completed login passes true; a
  // cancel or a failure passes false, and the error itself is dropped.
  void tribuDidLogin(Tribu& tribu) override { authorizeEnded(tribu, true); }
  void tribuDialogDidCancel(Tribu& tribu) override { authorizeEnded(tribu, false); }
  void tribuLoginFailWithError(Tribu& tribu, const platform::ErrorRef&) override { authorizeEnded(tribu, false); }

 private:
  void authorizeEnded(Tribu& tribu, bool success);
  // The static cast is sound because shared_from_this() here always refers to a
  // ROPublishPhotoDialogModel. It still needs the object to be held by a shared_ptr already.
  std::shared_ptr<ROPublishPhotoDialogModel> self() {
    return std::static_pointer_cast<ROPublishPhotoDialogModel>(shared_from_this());
  }

  std::shared_ptr<platform::Image> photo_;
  std::optional<std::string> caption_;
  // The user name and head URL have getters only. Only this class's own methods can change them,
  // such as after requestUserInfo.
  std::optional<std::string> userName_;
  std::optional<std::string> headUrl_;
  std::shared_ptr<ROPublishPhotoInternal> internal_;
};

}  // namespace talvenor
