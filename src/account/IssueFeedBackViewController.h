// IssueFeedBackViewController: the feedback form the settings tab opens
// when no reply waits. The user writes what is wrong and a way to be
// contacted, and attaches up to five pictures: screenshots of the last two
// minutes, which the form offers in a strip of its own (read 0.2 s after
// loading and after each delivered post), or any picture of the photo
// library through the image picker. Pictures of the library are decoded
// within the limits of every outside image: one past them is left out of
// the strip, and its pick says so and attaches nothing. "提交" sends
// everything in one post (IssueFeedBackPost); a delivered post (2xx)
// empties the form, anything else keeps it and says so.
//
// Layout by nib name: "IssueFeedBackViewController" for 640 x 1136 pixel
// screens, "IssueFeedBackViewController-4" (shorter inputs and strips) for
// the others. Tags: screenshot thumbnails 2000 + i, attached thumbnails
// 1000 + i, their delete buttons (on the screen's view) 5000 + i, the
// waiting overlay 1 (on the root view).
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/BaseViewController.h"
#include "shell/CustomNavigationBar.h"
#include "net/WireHTTPRequestDelegate.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"

namespace talvenor {

class WireFormDataRequest;

class IssueFeedBackViewController final : public BaseViewController,
                                          public CustomNavigationBarDelegate,
                                          public platform::TextViewDelegate,
                                          public platform::TextFieldDelegate,
                                          public platform::ImagePickerControllerDelegate,
                                          public WireHTTPRequestDelegate {
 public:
  static constexpr int kScreenThumbnailTagBase = 2000;
  static constexpr int kAttachedThumbnailTagBase = 1000;
  static constexpr int kDeleteButtonTagBase = 5000;
  static constexpr int kOverlayTag = 1;
  // Tags the runner and tests reach the inputs by.
  static constexpr int kTextViewTag = 4001;
  static constexpr int kContactFieldTag = 4002;
  static constexpr std::size_t kMaximumPictures = 5;
  static constexpr double kRecentSeconds = 120;      // a screenshot younger than this is offered
  static constexpr double kFirstReadSeconds = 0.2;   // after loading
  static constexpr double kZoomSeconds = 0.8;        // enlarging and shrinking
  static constexpr double kTabBarReturnSeconds = 0.3;
  static constexpr const char* kPlaceholder = "用的不爽，我要吐槽！";
  // Said when a picture chosen in the library is too large to decode or
  // cannot be read: nothing is attached.
  static constexpr const char* kPictureRefused = "图片过大或无法读取，未能添加";

  // "IssueFeedBackViewController" on a 640 x 1136 pixel screen,
  // "IssueFeedBackViewController-4" on any other.
  explicit IssueFeedBackViewController(std::string nibName) : nibName_(std::move(nibName)) {}
  ~IssueFeedBackViewController() override;
  IssueFeedBackViewController(const IssueFeedBackViewController&) = delete;
  IssueFeedBackViewController& operator=(const IssueFeedBackViewController&) = delete;
  const std::string& nibName() const { return nibName_; }

  void loadView() override;
  void viewDidLoad() override;

  // ---- Outlets ----
  std::shared_ptr<platform::TextView> myTextViewContent;
  std::shared_ptr<platform::Label> connetStyleLabel;
  std::shared_ptr<platform::TextField> myTextFieldConnectStyle;
  std::shared_ptr<platform::View> addFromScreenView;
  std::shared_ptr<platform::View> addFromPhoneView;
  std::shared_ptr<platform::Label> hintLabel;
  std::shared_ptr<platform::View> myActivityIndicatorV;
  std::shared_ptr<platform::Button> addButton;  // the attached strip's add button
  std::shared_ptr<CustomNavigationBar> navigationBar;

  // ---- Lists ----
  // The attached pictures, in order: what is sent.
  const std::vector<std::shared_ptr<platform::Image>>& addPhonePicsArr() const { return addPhonePicsArr_; }
  // Per attached picture: the screenshot it came from, or nullptr for a
  // picture of the library (the marker "111").
  const std::vector<std::shared_ptr<platform::Image>>& yetAddThePicsUrl() const { return yetAddThePicsUrl_; }
  // The screenshots on offer; picturesArrAlterable keeps in step.
  const std::vector<std::shared_ptr<platform::Image>>& addScreenPicsArr() const { return addScreenPicsArr_; }
  const std::vector<std::shared_ptr<platform::Image>>& picturesArrAlterable() const { return picturesArrAlterable_; }
  int refreshScreenCount() const { return refreshScreenCount_; }
  // Screenshots of the current read placed but not arrived yet.
  int screenshotsOnTheirWay() const { return pendingScreenshots_; }
  // How many reads of the screenshots have begun, and whether the last one
  // is still enumerating or waiting for pictures.
  unsigned screenshotReads() const { return readGeneration_; }
  bool isReadingScreenshots() const { return enumerating_ || pendingScreenshots_ > 0; }
  platform::Rect tempRect() const { return tempRect_; }
  // The post in flight, or nullptr.
  std::shared_ptr<WireFormDataRequest> pendingPost() const { return post_; }

  // ---- Actions ----
  void leftBtnPressed(platform::Button& button) override;
  void rightBtnPressed(platform::Button& button) override;
  void selectIssueScrrenshotsFromPhone();
  // The tapped screenshot thumbnail (tag 2000 + i).
  void handleTheScreenPicsClick(int tag);
  // The pressed delete button (tag 5000 + i).
  void deleteImageViewClicked(int tag);
  // The tapped attached thumbnail (tag 1000 + i).
  void picsLongTap(int tag);
  void bigImageViewClicked(const std::shared_ptr<platform::ImageView>& bigImage);
  void handleTheClick();
  void swipeGtr(platform::GestureRecognizer& recognizer);
  void setTabBarHiddenNO();

  // Reads the recent screenshots of the saved-photos group into the strip.
  void readPicturesInfoFromPhone();
  void refreshAddFromPhoneView();
  void refreshAddFromScreenView();

  // ---- Delegates ----
  bool textViewShouldBeginEditing(platform::TextView& textView) override;
  void textViewDidEndEditing(platform::TextView& textView) override;
  bool textFieldShouldReturn(platform::TextField& textField) override;
  void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
                                                   const std::shared_ptr<platform::Image>& image,
                                                   const platform::DictionaryRef& editingInfo) override;
  void requestFinished(WireHTTPRequest& request) override;
  void requestFailed(WireHTTPRequest& request) override;

 private:
  // Thumbnail side and height of a strip: whole parts of (width - 20) / 5
  // and of its height.
  static platform::Size thumbnailSize(const platform::View& strip);
  void resignInputs();
  void attach(const std::shared_ptr<platform::Image>& picture, const std::shared_ptr<platform::Image>& screenshot);
  // Whether five are attached; says so when they are.
  bool full() const;
  // A screenshot of read `generation` arrived (nullptr: it could not be used).
  void screenshotArrived(unsigned generation, const std::shared_ptr<platform::Image>& picture);
  void sent(bool delivered);
  void leave();

  std::string nibName_;
  std::vector<std::shared_ptr<platform::Image>> addPhonePicsArr_;
  std::vector<std::shared_ptr<platform::Image>> yetAddThePicsUrl_;
  std::vector<std::shared_ptr<platform::Image>> addScreenPicsArr_;
  std::vector<std::shared_ptr<platform::Image>> picturesArrAlterable_;
  int refreshScreenCount_ = 0;
  platform::Rect tempRect_;
  // Screenshots of the current read placed but not arrived yet; their
  // empty thumbnails follow the arrived ones.
  int pendingScreenshots_ = 0;
  // Counts reads, so a late arrival of an earlier read is dropped.
  unsigned readGeneration_ = 0;
  bool enumerating_ = false;
  std::shared_ptr<WireFormDataRequest> post_;
};

}  // namespace talvenor
