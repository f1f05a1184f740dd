// Unity: the application-wide helpers every screen uses, as class
// operations (it is never instantiated): colours and fonts, date texts,
// small validators, escaping, text measuring, the wait and message
// indicators and the two-button dialog over the key window, loading
// overlays over the root controller's view, opening and closing screens,
// file sizes, and two small files: the push device token and the list of
// followed categories.
//
// Screens are not pushed on navigation stacks: a new screen becomes a
// child controller of the current one and its view slides in from the
// right over the current view (a 0.4 s push transition on the layer); a
// right swipe or its back button slides it out again.
//
// Tags: 2010 wait indicator, 2011 message indicator, 2012 dialog; loading
// overlays take the caller's tag (their text label is 873).
//
// Thread safety: main thread only, except the colour, date-text,
// validator, escaping and file operations, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/CustomLoadingView.h"
#include "shell/STDialogView.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace talvenor {

inline constexpr int kWaitIndicatorTag = 2010;
inline constexpr int kMessageIndicatorTag = 2011;
inline constexpr int kDialogTag = 2012;
// Seconds a screen takes to slide in or out.
inline constexpr double kScreenTransitionDuration = 0.4;
// The most followed categories the catalogue keeps in the followed-category
// file; the file itself stores whatever it is given.
inline constexpr std::size_t kAttentionClassesLimit = 10;

class Unity final {
 public:
  Unity() = delete;

  // ---- Colours and fonts ----
  static platform::Color getWhiteColor();
  static platform::Color getGreenColor();
  static platform::Color getRedColor();
  static platform::Color getBackColor();
  static platform::Color getTableItemSeleteColor();
  static platform::Color getTextColor();
  static platform::Color getPrefixColor();
  static platform::Color getPostFixColor();
  static platform::Color getMiddleColor();
  // Six hexadecimal digits after trimming, upper-casing and dropping a
  // leading "0X" and then "#"; black for anything else.
  static platform::Color getColor(std::string_view text);
  static std::string getFontName();
  static double getFontSize();

  // ---- Dates and texts (device locale and time zone) ----
  static std::optional<platform::Date> stringToDate(std::string_view text);    // "yyyy-MM-dd"
  static std::optional<platform::Date> stringToTime(std::string_view text);    // "yyyy-MM-dd HH:mm:ss"
  static std::optional<platform::Date> stringToTimeMM(std::string_view text);  // "yyyy-MM-dd HH:mm"
  static std::string dateToString(platform::Date date);
  static std::string timeToString(platform::Date date);
  static std::string timeToMMString(platform::Date date);
  static std::string systemTime();
  static std::string systemTimeToMM();
  static std::string intToString(int value);
  // YES exactly when the text reads as the integer 1 and is not "false".
  static bool strToBool(const std::optional<std::string>& text);
  // YES for nil, the null value, and text that is empty once white space
  // and line breaks are trimmed.
  static bool isBlankString(const platform::Value& value);
  static bool verfierEmail(std::string_view text);
  // 6 to 18 characters, both inclusive.
  static bool verfierPwd(std::string_view text);
  // Percent escapes as UTF-8, also escaping "!*'();:@&=+$,/?%#[]{}".
  static std::string encodeURL(std::string_view text);
  // "+" becomes a space, then percent escapes are removed as UTF-8.
  static std::optional<std::string> decodeFromPercentEscapeString(std::string_view text);
  static std::string getNewTitile(std::string_view name, bool isFullSetBook);
  // Sets the label's coloured title: prefix, name and the free-download
  // suffix in their three colours.
  static void refreshTheNewTypeTitle(platform::Label& label, std::string_view name, bool isFullSetBook);
  // 0 for system 5.x, 1 for 6.x, 2 for 7.0 and later, 3 below 5.
  static int currentVersion();

  // ---- Measuring ----
  static platform::Size getLabelRealSizeAccording(const platform::Font& font, double width, std::string_view text);
  // Never less than defaultHeight.
  static double getLabelHeightWithWidth(double width, double defaultHeight, double fontSize, std::string_view text);
  static void setExtraCellLineHidden(platform::TableView& table);
  static std::shared_ptr<platform::Image> imageWithImageSimple(const platform::Image& image, platform::Size size);
  // The part of the image inside the rectangle (in pixels); nullptr when
  // they do not meet.
  static std::shared_ptr<platform::Image> imageFromImage(const platform::Image& image, platform::Rect rect);
  // Animates the view's alpha from 0 to 1; with `wait`, runs the current
  // run loop in 0.01 s steps until the animation has completed.
  static void fadeIn(const std::shared_ptr<platform::View>& view, double duration, bool wait);
  static void logMemoryInfo();

  // ---- Indicators and the dialog (over the key window; nothing without one) ----
  // The indicators' frame: 320 x 568 when the screen mode is exactly
  // 640 x 1136 pixels, else 320 x 480.
  static platform::Rect indicatorFrame();
  static void ShowWait(const std::string& text);
  static void HideWait();
  // Removes every progress view from the key window first, so one message
  // shows at a time.
  static void showAlert(const std::string& text);
  static void removeSTPFromSuperview();
  static void showAlert(const std::string& title, const std::string& content, const std::string& leftTitle,
                        const std::string& rightTitle, std::shared_ptr<STDialogViewDelegate> delegate);

  // ---- Loading overlays ----
  // Over the root controller's view (the application delegate's
  // allControllController); the first argument is not used.
  static void addLoadingView(const std::shared_ptr<platform::View>& unused, int tag, const std::string& text);
  static void addLoadingView(const std::shared_ptr<platform::View>& unused, int tag, const std::string& text,
                             CustomLoadingView::ClickBlock clickBlock);
  static void removeLoadingView(const std::shared_ptr<platform::View>& unused, int tag);
  static void changeLoadingViewText(const std::shared_ptr<platform::View>& unused, int tag, const std::string& text);
  // The same over a given view; the overlay takes that view's frame.
  static void addLoadingView(const std::shared_ptr<platform::View>& unused, int tag, const std::string& text,
                             const std::shared_ptr<platform::View>& superView);
  static void removeLoadingView(const std::shared_ptr<platform::View>& unused, int tag,
                                const std::shared_ptr<platform::View>& superView);

  // ---- Opening and closing screens ----
  // Adds `another` as a child of `current`, slides its view in over the
  // current view from the right and, when swipeBack, lets a right swipe
  // close it. `animated` and `completion` are not used.
  static void pushToViewControllerCurrentViewController(const std::shared_ptr<platform::ViewController>& current,
                                                        const std::shared_ptr<platform::ViewController>& another,
                                                        bool animated, const std::function<void()>& completion,
                                                        bool swipeBack = true);
  // The same push, then the pushed screen told that it appears when its
  // parent does not tell it: the tabs' screens get their appearance from
  // the pager by direct calls, so a screen pushed over one of them (or over
  // a screen pushed there) is not brought on by its parent, and a screen
  // that lays itself out as it appears would stay empty.
  static void pushAndAppear(const std::shared_ptr<platform::ViewController>& current,
                            const std::shared_ptr<platform::ViewController>& another);
  // Slides from the left, without a swipe to close.
  static void pushToViewControllerCurrentViewControllerNew(const std::shared_ptr<platform::ViewController>& current,
                                                           const std::shared_ptr<platform::ViewController>& another,
                                                           bool animated, const std::function<void()>& completion);
  // A right swipe on an opened screen's view closes that screen.
  static void swipGtr(platform::GestureRecognizer& recognizer);
  // Slides the controller's view out to the right and removes it and the
  // controller.
  static void popViewController(const std::shared_ptr<platform::ViewController>& controller);
  static void popViewControllerNew(const std::shared_ptr<platform::ViewController>& controller);
  // Pops a navigation stack back to the controller n places from its top.
  static void toViewController(platform::NavigationController& navigation, long lastCount);
  // The controller of the nearest view above `view` that has one.
  static std::shared_ptr<platform::ViewController> getViewController(const std::shared_ptr<platform::View>& view);

  // ---- Network ----
  // Whether the probe host (the "UnityProbeHost" user default, else a
  // built-in default) is reachable.
  static bool checkTheNetWork();

  // ---- Files and sizes ----
  // Library/Caches/"deviceToken.plist": {"token": text}.
  static void saveDeviceTokenToCachePath(const std::string& token);
  static std::optional<std::string> getToken();
  // Documents/"AttentionClasses.txt": a property-list array.
  static void saveAttentionClassesInfo(const platform::ArrayRef& classes);
  // A mutable array, or nullptr when absent or unreadable.
  static platform::ArrayRef getAttentionClassesInfo();
  static std::uint64_t fileSizeAtPath(const std::string& path);
  // Megabytes of every item below the folder (folders' own entries too),
  // leaving out unpack staging folders.
  static float folderSizeAtPath(const std::string& path);

 private:
  static void push(const std::shared_ptr<platform::ViewController>& current,
                   const std::shared_ptr<platform::ViewController>& another, const char* subtype, bool swipeBack);
  static void pop(const std::shared_ptr<platform::ViewController>& controller, const char* subtype);
};

}  // namespace talvenor
