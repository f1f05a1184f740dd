// The avatar crop screen: a black full-screen screen where the user moves
// and zooms a picture under a fixed square (DestRectView) between two
// translucent bars, then taps "选取" (choose) or "取消" (cancel). The
// chosen square is cut out of the picture and handed to the owner
// (setHeadImageDelegate), which uploads it and passes the answer back
// through setViewControllerResponse; a short notice (UINotifyView) tells
// the outcome. A failure leaves the screen with "重试" (retry); a success
// asks the owner to close it. Before a square is handed over, the Pim
// portal host (PeerHosts::pimPortalHost) must be reachable.
//
// Pictures larger than 2048 x 2048 in area are reduced to a longer side of
// 2048 on intake; the square handed over is never larger than 640 x 640.
// Each step sends its usage report (IVDataReport).
//
// Make screens with std::make_shared.
//
// Thread safety: main thread only (timers, notices and delegate calls all
// run on the main run loop).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/timer.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view_controller.h"
#include "sdk/PimApi/DestRectView.h"
#include "sdk/PimApi/IVUiViewControllerPro.h"
#include "sdk/PimApi/UINotifyView.h"

namespace talvenor {

class SetHeadImageViewController;

// The owner of the avatar screen. Both methods are optional: the defaults
// answer none, which tells the screen the owner does not answer them.
class setHeadImageDelegate {
 public:
  virtual ~setHeadImageDelegate() = default;
  // The square to upload as `fileName`: the upload's sequence number, or -1
  // when nothing was sent.
  virtual std::optional<std::int32_t> didFinishedSetUserLocalPic(SetHeadImageViewController& screen,
                                                                 const std::shared_ptr<platform::Image>& image,
                                                                 const std::string& fileName) {
    (void)screen, (void)image, (void)fileName;
    return std::nullopt;
  }
  // Asks the owner to close the screen.
  virtual std::optional<bool> didCancelled(std::int32_t seq) {
    (void)seq;
    return std::nullopt;
  }
};

class SetHeadImageViewController final : public platform::ViewController,
                                         public platform::ScrollViewDelegate,
                                         public IVUiViewControllerPro {
 public:
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kSelectTitle = "选取";
  static constexpr const char* kRetryTitle = "重试";
  static constexpr const char* kHintText = "移动和缩放";
  static constexpr const char* kSuccessText = "设置成功";
  static constexpr const char* kRefusedText = "设置出错了，请重新登录再尝试下呢:)";
  static constexpr const char* kNetworkText = "网络有问题，检查一下网络再重试:)";
  static constexpr const char* kDefaultFileName = "pimPic";
  static constexpr const char* kNickKey = "nick";
  static constexpr const char* kImageKey = "image";
  // The nickname's limit in units (a unit below 256 costs 1, others 2).
  static constexpr int kNickLimit = 24;
  // The side of the crop square, in points.
  static constexpr double kCropSide = 320;
  // Pictures larger than this many pixels in area are reduced on intake.
  static constexpr double kMaxPictureArea = 2048.0 * 2048.0;
  static constexpr double kMaxPictureSide = 2048;
  // The largest square handed over.
  static constexpr int kMaxSquareSide = 640;
  static constexpr double kSelectDelay = 0.01;
  static constexpr double kNoticeHold = 1.0;
  static constexpr double kNoticeFade = 0.5;
  static constexpr double kNoticeRemoveDelay = 1.1;
  static constexpr double kIndicatorCentreY = 240;
  static constexpr double kBarAlpha = 0.6;
  static constexpr double kToolbarHeight = 55;

  // `delegate` is not retained; an empty `fileName` becomes "pimPic".
  SetHeadImageViewController(std::optional<std::string> fileName, std::weak_ptr<setHeadImageDelegate> delegate,
                             std::optional<std::string> appId);
  ~SetHeadImageViewController() override;

  // The nickname truncated to `limit` units with "…" (none for none). Cuts
  // never fall inside a surrogate pair: a pair at the cut goes whole.
  static std::optional<std::string> stringByIVOSDKTruncateWithDotAtLimit(int limit,
                                                                         const std::optional<std::string>& text);

  // ---- Data from the owner ----
  const std::optional<std::string>& nick() const { return nick_; }
  // Keeps the truncated nickname, shows it and centres the header.
  void setNick(const std::optional<std::string>& nick);
  const std::shared_ptr<platform::Image>& image() const { return image_; }
  // Takes the picture (reduced when too large), fits it under the square
  // and stops the waiting indicator.
  void setImage(const std::shared_ptr<platform::Image>& picture);
  // "nick" a non-empty string: setNick and YES; else NO.
  std::optional<bool> setViewControllerData(const platform::DictionaryRef& data) override;
  // NO for none; else setUserHeadPicResponse and YES.
  std::optional<bool> setViewControllerResponse(const std::shared_ptr<APIResponse>& response) override;

  // ---- Steps ----
  void resetImage();
  void cancelBtnClick();
  void selectBtnClick();
  // Tests the network, cuts the square and hands it to the owner.
  void onTimer();
  void setUserHeadPicResponse(const std::shared_ptr<APIResponse>& response);
  void showNotify(const std::shared_ptr<platform::Image>& picture, const std::optional<std::string>& text);
  void removeNotifyView();
  void onTimerNotifyView();
  // The application became active again.
  void onClickApp();

  // ---- State ----
  std::int32_t seq() const { return seq_; }
  bool isCancelled() const { return isCancelled_; }
  bool isSetUserPic() const { return isSetUserPic_; }
  const std::optional<std::string>& fileName() const { return fileName_; }
  const std::optional<std::string>& appId() const { return appId_; }
  double enterTime() const { return enterTime_; }
  const std::shared_ptr<UINotifyView>& notify() const { return notify_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<platform::ImageView>& headImage() const { return headImage_; }
  const std::shared_ptr<platform::View>& topView() const { return topView_; }
  const std::shared_ptr<platform::View>& bottomView() const { return bottomView_; }
  const std::shared_ptr<DestRectView>& destRectView() const { return destRectView_; }
  const std::shared_ptr<platform::Toolbar>& toolbar() const { return toolbar_; }
  const std::shared_ptr<platform::BarButtonItem>& cancelBtn() const { return cancelBtn_; }
  const std::shared_ptr<platform::BarButtonItem>& selectBtn() const { return selectBtn_; }
  const std::shared_ptr<platform::Label>& nickLabel() const { return nickLabel_; }
  const std::shared_ptr<platform::ImageView>& pimImage() const { return pimImage_; }
  const std::shared_ptr<platform::Label>& lable() const { return lable_; }
  const std::shared_ptr<platform::ActivityIndicatorView>& activityView() const { return activityView_; }

  // ---- ViewController ----
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;
  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override { return platform::kInterfaceOrientationMaskPortrait; }

  // ---- ScrollViewDelegate ----
  std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override { return headImage_; }
  void scrollViewWillBeginDragging(platform::ScrollView&) override;

 private:
  void report(const char* action);
  void reportWithTime(const char* action, double seconds);
  // Replaces the screen's one timer with a one-shot timer.
  void replaceTimer(double interval, void (SetHeadImageViewController::*step)());
  void dropTimer();
  void startIndicator();
  void stopIndicator();
  // Stops and takes away the notice shown, without asking the owner.
  void dropNotify();
  // The square under the frame, or the centre square for a second try.
  std::shared_ptr<platform::Image> squareUnderFrame() const;
  std::shared_ptr<platform::Image> centreSquare() const;
  std::optional<std::int32_t> handOver(const std::shared_ptr<platform::Image>& square);
  // A failed upload: back to cropping with "重试", reported.
  void failWith();
  void buildToolbar(double barHeight);
  void buildHeader(double headerHeight);

  std::shared_ptr<platform::ScrollView> scrollView_;
  std::shared_ptr<platform::ImageView> headImage_;
  std::shared_ptr<platform::ImageView> pimImage_;
  std::shared_ptr<DestRectView> destRectView_;
  std::shared_ptr<platform::View> topView_;
  std::shared_ptr<platform::View> bottomView_;
  std::shared_ptr<platform::Label> nickLabel_;
  std::shared_ptr<platform::Toolbar> toolbar_;
  std::shared_ptr<platform::BarButtonItem> cancelBtn_;
  std::shared_ptr<platform::BarButtonItem> selectBtn_;
  std::shared_ptr<platform::Label> lable_;
  std::shared_ptr<platform::Image> image_;
  std::shared_ptr<UINotifyView> notify_;
  bool isCancelled_ = false;
  bool isSetUserPic_ = false;
  bool lastControllerStatusBarHidden_ = false;
  std::int32_t seq_ = -1;
  double enterTime_ = 0;  // seconds since 1970, when the view loaded
  double clickTime_ = 0;  // seconds since 1970, the last button tap
  std::optional<std::string> nick_;
  std::weak_ptr<setHeadImageDelegate> delegate_;
  std::shared_ptr<platform::ActivityIndicatorView> activityView_;
  std::shared_ptr<platform::Timer> timer_;
  std::optional<std::string> appId_;
  std::optional<std::string> fileName_;
};

}  // namespace talvenor
