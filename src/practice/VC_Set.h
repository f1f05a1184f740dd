// VC_Set: the display-settings screen. It previews the text size, text
// colour and background colour of question pages on a sample page
// ("pageset") and stores the chosen values in the user record when
// confirmed; leaving any other way stores nothing. The screen that opened
// it is told to appear again after a confirmation, so it applies them.
//
// Opened from the question screen and from the bank menus; the bank menus
// hide the tab bar while it shows and set isNeedAddSwipeGtr, which adds a
// swipe back and shows the tab bar again on leaving.
//
// Thread safety: main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

namespace talvenor {

class VC_Set final : public platform::ViewController, public platform::WebViewDelegate {
 public:
  // Option tags: text size 101-103, text colour 201-203, background
  // 301-303, each group in the order of its DisplaySetting's values.
  static constexpr int kTextSizeTagBase = 100;
  static constexpr int kTextColourTagBase = 200;
  static constexpr int kBackgroundTagBase = 300;
  // Seconds after leaving before the tab bar shows again.
  static constexpr double kTabBarReturnSeconds = 0.3;

  VC_Set() = default;
  ~VC_Set() override;
  VC_Set(const VC_Set&) = delete;
  VC_Set& operator=(const VC_Set&) = delete;

  // The values being chosen.
  std::string curTextBig;
  std::string curTextColour;
  std::string curBgColour;
  // The screen that opened this one; not retained.
  std::weak_ptr<platform::ViewController> delegate;
  bool isNeedAddSwipeGtr = false;

  // ---- Views ----
  std::shared_ptr<platform::View> v_statusStrip;
  std::shared_ptr<platform::View> v_navbar;
  std::shared_ptr<platform::View> v_main;
  std::shared_ptr<platform::WebView> web_show;
  std::shared_ptr<platform::View> tabBar_view;
  std::shared_ptr<platform::Button> btn_back;
  std::shared_ptr<platform::Button> txt_big, txt_middle, txt_small;
  std::shared_ptr<platform::Button> txt_darkgary, txt_black, txt_darkblue;
  std::shared_ptr<platform::Button> bg_lightgreen, bg_white, bg_lightblue;
  std::shared_ptr<platform::Button> btn_sure, btn_cancle, btn_restore;

  void loadView() override;
  void viewDidLoad() override;

  // Choosing by the sender's tag; a tag outside the group only previews.
  void btn_setTextBig(platform::Button& sender);
  void btn_setTextColour(platform::Button& sender);
  void btn_setBgColour(platform::Button& sender);
  // Stores the three values, tells the delegate to appear again, leaves.
  void btn_sureClicked();
  // Leave without storing.
  void btn_cancleClicked();
  void back();
  void btn_restoreDefault();
  // Selects and previews the defaults; stores nothing.
  void questionDefault();
  // Reads the stored values (defaults for missing or unknown ones) and
  // previews them.
  void readPreSetPage();
  // Previews the values being chosen on the sample page.
  void setTheWebView();
  void swipeGtr(platform::GestureRecognizer& recognizer);
  void setTabBarHiddenNO();

  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::WebView& webView, const platform::ErrorRef& error) override;

 private:
  std::shared_ptr<VC_Set> self();
  // The three buttons of a group, in tag order.
  std::array<std::shared_ptr<platform::Button>*, 3> group(int tagBase);
  // Selects the group's button at position (0-2) and only it.
  void selectInGroup(int tagBase, std::size_t position);
  // Chooses the group's value at the sender's position; false for a tag
  // outside the group.
  bool choose(int tagBase, const platform::Button& sender);
  void leave();
  // Chooses the stored values (defaults for missing or unknown ones).
  void takeStoredValues();
};

}  // namespace talvenor
